// The scheduler tasks of a recorder protocol connection: forgetting the connection when it ends, and
// running one request.
#include "server/server_task.h"

#include "server/server_thread.h"

#include <wx/log.h>

#include <exception>

dvrServerTask::dvrServerTask(dvrServerThread* thread_, int priority) : dvr::Task(priority), thread(thread_)
{
    if (thread_ != nullptr)
        thread_->addObserver(this, DVR_NOTIFY_DESTROYED);
}

dvrServerTask::~dvrServerTask()
{
    detachNotifiers();
}

void dvrServerTask::receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag)
{
    if (flag != DVR_NOTIFY_DESTROYED)
        return;
    std::lock_guard lock(runLock);
    if (notifier == static_cast<dvrNotifier*>(thread))
        thread = nullptr;
}

void dvrServerTask::abort()
{
    aborted.store(true);
}

bool dvrServerTask::checkForAbort()
{
    return aborted.load();
}

void dvrServerTask::clearAbort()
{
    aborted.store(false);
}

dvrServerRequestTask::dvrServerRequestTask(dvrServerThread* thread_, dvrSharedObject<dvrServerRequest> const& request_,
                                           int priority)
    : dvrServerTask(thread_, priority), request(request_)
{
}

void dvrServerRequestTask::execute()
{
    std::lock_guard lock(runLock);
    dvrSharedObject<dvrServerRequest> const current = request;
    if (!current || thread == nullptr)
        return;
    try {
        current->process();
    } catch (std::exception const& failure) {
        wxLogError("[SERVER] Request \"%s\" failed: %s", wxString::FromUTF8(current->name()),
                   wxString::FromUTF8(failure.what()));
    } catch (...) {
        wxLogError("[SERVER] Request \"%s\" failed.", wxString::FromUTF8(current->name()));
    }
    // A run its limit held back may start now: the loop would otherwise look only once this
    // response has been sent.
    if (thread->runLimits.stop(*current))
        thread->wakeUp();
}
