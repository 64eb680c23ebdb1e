// dvr::Progressive: the face of a task that counts its progress towards a known maximum.
#pragma once

#include "runtime/notifier.h"

#include <cstdint>

namespace dvr {

// A task that reports how far it got: getProgress of getProgressMax steps. It raises
// DVR_NOTIFY_CHANGED (no data) on its notifier whenever either count or its stage changed; observers
// read the counts then or at any other time, from any thread (single words, no lock).
class Progressive : public virtual dvrNotifier {
public:
    ~Progressive() override = default;

    virtual std::int32_t getProgress() const = 0;
    virtual std::int32_t getProgressMax() const = 0;
};

} // namespace dvr
