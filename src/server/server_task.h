// dvrServerTask and dvrServerRequestTask: the scheduler tasks that run a recorder protocol
// connection's requests.
#pragma once

#include "runtime/notifier.h"
#include "runtime/observer.h"
#include "runtime/shared_object.h"
#include "runtime/task.h"
#include "server/server_request.h"
#include "tools/abort_checker.h"

#include <atomic>
#include <mutex>

class dvrServerThread;

// Connection work run on the core's task scheduler. It observes its connection for
// DVR_NOTIFY_DESTROYED and then forgets it, waiting for a run in progress (runs hold runLock), so a
// task that outlives its connection runs nothing. abort sets the aborted mark, which drops the
// response of the run in progress.
class dvrServerTask : public dvr::Task, public dvr::Abortable, public dvrObserver, public dvrAbortChecker {
public:
    dvrServerTask(dvrServerThread* thread, int priority);
    ~dvrServerTask() override;

    using dvrObserver::receiveNotify;
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag) override;
    void abort() override;
    bool checkForAbort() override;
    // Clears the aborted mark before a new run.
    void clearAbort();

protected:
    std::recursive_mutex runLock;
    dvrServerThread* thread = nullptr; // guarded by runLock
    std::atomic<bool> aborted{false};
};

// Runs one request of its connection; pooled by the connection and reused for later runs.
class dvrServerRequestTask : public dvrServerTask {
public:
    dvrServerRequestTask(dvrServerThread* thread, dvrSharedObject<dvrServerRequest> const& request, int priority);

    // Runs the request's process when the task has both a request and its connection, then lowers
    // the running counter the request's start raised.
    void execute() override;

    dvrSharedObject<dvrServerRequest> request;
};
