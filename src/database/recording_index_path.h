// dvr::RecordingIndexPath: where the recording index lives, as the core sets it, and the notice that
// it moved.
#pragma once

#include "runtime/notifier.h"
#include "text/ustring.h"

#include <mutex>

namespace dvr {

// The recording database path that a recording-index connection opened without a path uses. The
// core sets it whenever the recording spaces are applied (dvrCore::setDatabasePath); every set,
// also of an unchanged path, notifies DVR_NOTIFY_PROPERTY_UPDATED (flag 20) with no data to the
// observers, synchronously on the setting thread, after the new path is stored. Recording-index
// connections observe it and reopen on the new path.
//
// One process-wide instance; any thread.
class RecordingIndexPath : public dvrNotifier {
public:
    static RecordingIndexPath& instance();

    UString get() const;
    void set(UString const& path);

private:
    RecordingIndexPath() = default;

    mutable std::mutex m_lock;
    UString m_path; // guarded by m_lock
};

} // namespace dvr
