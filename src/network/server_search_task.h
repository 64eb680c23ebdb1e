// dvrServerSearchTask: one LAN search for other recorders, run as a task of the task scheduler.
#pragma once

#include "network/server_search.h"
#include "objects/object.h"
#include "runtime/shared_object.h"
#include "runtime/task.h"
#include "tools/abort_checker.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <string>

// Runs the LAN search once on a scheduler worker and keeps the recorders it found, one remote-recorder
// link device per answering recorder, in order of arrival, for whoever started it (the network
// settings window) to offer.
//
// The search itself belongs to the core's device container, above this area: the task asks the
// service dvr::ServerSearch (network/server_search.h). The found devices are handed out as objects;
// they are remote-recorder link devices (FIXME: typed as devices once the device model lives below
// the network area).
//
// Threads: execute runs on a worker; abort, checkForAbort and getFoundDevices on any thread.
// getFoundDevices waits while execute runs, so nobody sees a half-filled list.
class dvrServerSearchTask : public dvr::Task, public dvrAbortChecker, public dvr::Abortable {
public:
    using FoundList = dvr::ServerSearch::FoundList;

    // A task with an empty result list that will search through the broadcast address.
    explicit dvrServerSearchTask(std::string const& broadcastAddress);
    ~dvrServerSearchTask() override = default;

    // The search; the found devices are appended to the task's list. An abort ends it early, keeping
    // what was found.
    void execute() override;

    // From now on checkForAbort answers true.
    void abort() override;
    bool checkForAbort() override;

    // A copy of the found devices (further handles of the same objects).
    FoundList getFoundDevices() const;

private:
    std::string const m_broadcastAddress;
    std::atomic<bool> m_abortRequested = false;
    mutable std::mutex m_lock;
    FoundList m_found; // guarded by m_lock
};
