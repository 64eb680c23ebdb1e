// dvrDeviceLedger: the numbers and names the listed devices hold, kept current as they change.
#pragma once

#include "text/ustring.h"

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

class dvrDevice;

namespace dvr {
class SettingJournal;
}

// What the device container needs to number and name a new device — which "ID" numbers and which
// "name" texts the listed devices hold — without reading every listed device each time. The ledger
// reads a device when it is listed and afterwards only when its "ID" or "name" setting takes a new
// value, which that setting notes in the ledger's journal (dvrSetting::keepJournal), whatever path
// the change takes. A setting that the device's set replaces by another one after listing is not
// followed.
//
// For each type id and each name base it remembers the lowest value that may still be free: every
// number or name below it is taken. That mark only moves down when a value below it becomes free,
// so adding n devices one after another costs time in proportion to n.
//
// Threads: not guarded; the container calls it under its exclusive lock. The journal it gives the
// settings has its own lock, so settings may note changes on any thread.
class dvrDeviceLedger
{
public:
    dvrDeviceLedger();
    ~dvrDeviceLedger();
    dvrDeviceLedger(dvrDeviceLedger const&) = delete;
    dvrDeviceLedger& operator=(dvrDeviceLedger const&) = delete;

    // A device entered the list; listing the same device again counts one more listing.
    void list(dvrDevice const& device);
    // One listing of the device ended; the device is forgotten with its last listing.
    void unlist(dvrDevice const& device);
    // Every device left the list.
    void clear();

    // The lowest id typeId * 65536 + 1, + 2, ... that no listed device holds.
    int nextId(short typeId);
    // "<base> <n>" for the lowest n from 1 that no listed device holds as its "name".
    dvr::UString nextName(dvr::UString const& base);

private:
    struct Entry {
        dvrDevice const* device = nullptr;
        int listings = 0;
        int id = -1;
        std::optional<std::string> name; // none: the device has no "name" setting
    };

    // Re-reads the devices whose settings noted a change since the last call.
    void catchUp();
    // Reads the device's values into the entry, counting them in and the old ones out.
    void read(Entry& entry);
    void countIn(Entry const& entry);
    void countOut(Entry const& entry);
    void idFreed(int id);
    void nameFreed(std::string const& name);

    std::shared_ptr<dvr::SettingJournal> m_journal;
    std::unordered_map<void const*, Entry> m_entries; // by device address
    std::unordered_map<int, int> m_idCounts;          // id → devices holding it
    std::unordered_map<std::string, int> m_nameCounts; // UTF-8 name → devices holding it
    std::unordered_map<int, int> m_idMarks;            // type id → lowest id that may be free
    std::unordered_map<std::string, int> m_nameMarks;  // UTF-8 base → lowest n that may be free
};
