// dvrSettingCache: integer settings of one setting set that a per-frame path reads, kept by the set's
// change notifications instead of being looked up by name at every read.
#pragma once

#include "runtime/observer.h"
#include "text/ustring.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

class dvrSettingSet;

// Built over a set with the names to keep, each with the value to give while the set lacks it. A
// value is read from the set at its first get (so that names the set's owner declares after building
// the cache are found) and again whenever the set announces a change of that name; between those
// reads get costs one atomic load.
//
// Owned by the set's owner and destroyed before the set; detaches from the set first, so that no
// notification runs into it afterwards. Any thread may read; notifications come on the changing
// thread. The cache's mutex orders the reads from the set, so the last one stored is of the newest
// value; it is taken outside the set's lock, never inside it.
class dvrSettingCache : public dvrObserver {
public:
    struct Name {
        char const* name;
        int fallback;
    };

    dvrSettingCache(dvrSettingSet& set, std::vector<Name> const& names);
    ~dvrSettingCache() override;
    dvrSettingCache(dvrSettingCache const&) = delete;
    dvrSettingCache& operator=(dvrSettingCache const&) = delete;

    // The value of the slot-th name given to the constructor.
    int get(std::size_t slot) const;

    // A change of a kept name reads its value again.
    using dvrObserver::receiveNotify;
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data) override;

private:
    struct Slot {
        dvr::UString name;
        int fallback = 0;
        std::atomic<int> value = 0;
        std::atomic<bool> known = false;
    };
    // Reads the slot's value from the set and stores it. Cache mutex held.
    void read(Slot& slot) const;

    dvrSettingSet& m_set;
    std::unique_ptr<Slot[]> m_slots;
    std::size_t m_count = 0;
    mutable std::mutex m_mutex;
};
