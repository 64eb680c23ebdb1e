// dvrServerSearchTask: one LAN search for other recorders, run as a task of the task scheduler, and
// the refresh of the configured links to the recorders it found.
#pragma once

#include "network/server_search.h"
#include "objects/object.h"
#include "runtime/shared_object.h"
#include "runtime/task.h"
#include "text/ustring.h"
#include "tools/abort_checker.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

// Runs the LAN search once on a scheduler worker and keeps the recorders it found, one remote-recorder
// link device per answering recorder, in order of arrival, for whoever started it (the network
// settings window) to offer. Then it brings the configured links up to date: the first configured
// device whose integer "sernr" equals a found recorder's takes over that recorder's "name" (its
// label) and "port" where they differ, and the found recorder counts as configured already.
//
// A LAN answer is not proof of where a recorder lives: anyone on the network can answer for any
// serial number. So a found address ("host") that differs from a link's numeric IPv4 host is not
// written at once but kept as an address change, which takes effect only when the starter confirms
// it (after asking the user). A host configured by name or as an IPv6 address is never changed.
//
// The search itself belongs to the core's device container, above this area: the task asks the
// service dvr::ServerSearch (network/server_search.h) for it and for the configured devices. The found
// devices are handed out as objects; they are remote-recorder link devices (FIXME: typed as devices
// once the device model lives below the network area).
//
// Threads: execute runs on a worker; the other calls on any thread. getFoundDevices,
// getAddressChanges and confirmAddressChanges wait while execute runs, so nobody sees a half-done run.
class dvrServerSearchTask : public dvr::Task, public dvrAbortChecker, public dvr::Abortable {
public:
    using FoundList = dvr::ServerSearch::FoundList;

    // A found address for a configured link, waiting for confirmation.
    struct AddressChange {
        dvrSharedObject<dvrObject> device;
        dvr::UString configuredHost;
        dvr::UString foundHost;
    };

    // A task with an empty result list that will search through the broadcast address.
    explicit dvrServerSearchTask(std::string const& broadcastAddress);
    ~dvrServerSearchTask() override = default;

    // The search, then the refresh of the configured links. An abort ends the search early, keeping
    // what was found, and leaves every configured device unchanged.
    void execute() override;

    // From now on checkForAbort answers true.
    void abort() override;
    bool checkForAbort() override;

    // A copy of the found devices (further handles of the same objects).
    FoundList getFoundDevices() const;

    // Whether the run found a configured link with the found device's serial number (and refreshed
    // it); false for a device the run did not find, and for every device after an abort.
    bool isConfigured(dvrObject const* found) const;

    // The address changes the run found, in the order of the found list.
    std::vector<AddressChange> getAddressChanges() const;

    // Writes each kept address change whose link still has the host it had when the change was
    // found, then forgets them all; answers how many were written.
    int confirmAddressChanges();

private:
    // False when no configured device has the found one's serial number.
    bool refreshLink(dvrObject const& found, FoundList const& configured);

    std::string const m_broadcastAddress;
    std::atomic<bool> m_abortRequested = false;
    mutable std::mutex m_lock;
    FoundList m_found;                           // guarded by m_lock
    std::vector<AddressChange> m_addressChanges; // guarded by m_lock
    std::vector<dvrObject const*> m_configured;  // guarded by m_lock: found devices with a configured link
};
