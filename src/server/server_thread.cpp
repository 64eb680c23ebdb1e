// The connection loop of the recorder protocol server: request scheduling, the tasks that run the
// requests, the send order of their responses, and the connection's orderly end.
#include "server/server_thread.h"

#include "network/network.h"
#include "objects/core_services.h"
#include "runtime/task_scheduler.h"
#include "runtime/thread_name.h"
#include "server/key_auth_manager.h"
#include "server/send_order.h"
#include "server/server_lists.h"
#include "server/server_receiver_thread.h"
#include "server/server_sender_thread.h"
#include "server/server_sql.h"

#include <wx/log.h>

#include <algorithm>
#include <exception>
#include <system_error>

namespace {

dvr::UString nextConnectionName()
{
    static std::mutex counterLock;
    static std::uint64_t counter = 0;
    std::lock_guard lock(counterLock);
    ++counter;
    return dvr::UString::fromUTF8("incoming_connection_" + std::to_string(counter));
}

bool startsWith(std::string const& text, std::string_view prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The pause of a pass that paces its requests, and the longest sleep of an idle connection: a
// safety net only, since everything that gives the loop work wakes it.
constexpr auto pollPause = std::chrono::milliseconds(1);
constexpr std::int64_t loopIdleWaitMs = 1000;

} // namespace

// ---- tasks ----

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
    thread->stopCounting(*current);
}

// ---- the connection ----

dvrServerThread::dvrServerThread(dvrDevice_server* server_, dvrSharedObject<dvrNetwork> const& network_)
    : connectionName(nextConnectionName()), network(network_), activityTime(dvr::serverNowMs()),
      loginWaitStart(activityTime), server(server_)
{
    // A connection handed over by a role switch arrives encrypted already.
    encrypted.store(network_ && network_->isEncrypted());
    senderThread = std::make_unique<dvrServerSenderThread>(*this);
    receiverThread = std::make_unique<dvrServerReceiverThread>(*this);
    if (!senderThread->start() || !receiverThread->start())
        setQuit();
}

dvrServerThread::~dvrServerThread()
{
    stop();
    // Key grants live only as long as the connection that made them.
    if (server != nullptr)
        server->keyAuthManager().removeKeys(this, std::nullopt, std::nullopt);
    notify(DVR_NOTIFY_DESTROYED);
    detachNotifiers();
    detachObservers();
}

bool dvrServerThread::start()
{
    try {
        loopThread = std::thread([this] { Entry(); });
    } catch (std::system_error const&) {
        return false;
    }
    return true;
}

void dvrServerThread::stop()
{
    if (stopped)
        return;
    stopped = true;
    stopRequested.store(true);
    setQuit();
    // Running requests are told to stop before anything waits for them, so a slow request cannot hold
    // whoever ends the connection (the accepter among them).
    {
        std::lock_guard lock(taskLock);
        for (dvrSharedObject<dvrServerRequestTask> const& task : dispatchedList) {
            if (!task)
                continue;
            task->abort();
            if (dvrSharedObject<dvrServerRequest> const request = task->request)
                request->setAbort(true);
        }
    }
    if (dvrSharedObject<dvrNetwork> const socket = getNetwork())
        socket->disconnect();
    interruptSql(std::nullopt);
    if (loopThread.joinable())
        loopThread.join();
    // The tasks forget the connection, each after its run in progress has returned.
    notify(DVR_NOTIFY_DESTROYED);
    frameSlot.disconnectAll(dvr::WaitMode::Wait);
    receiverThread->stop();
    senderThread->stop();
    {
        std::lock_guard lock(networkLock);
        network = dvrSharedObject<dvrNetwork>();
    }
    wxLogWarning("[SERVER] Connection lost!");
    removeClientEntities();
}

bool dvrServerThread::IsAlive() const
{
    return !finished.load();
}

bool dvrServerThread::checkForAbort()
{
    if (stopRequested.load())
        return true;
    dvrSharedObject<dvrNetwork> const socket = getNetwork();
    return !socket || !socket->isSocketGood();
}

std::optional<dvrIPAddress> dvrServerThread::getRemoteAddress() const
{
    dvrSharedObject<dvrNetwork> const socket = getNetwork();
    if (!socket || !socket->isSocketGood())
        return std::nullopt;
    return socket->getRemoteAddress();
}

std::int64_t dvrServerThread::getActivityTime() const
{
    std::lock_guard lock(activityLock);
    return activityTime;
}

void dvrServerThread::touchActivity()
{
    std::lock_guard lock(activityLock);
    activityTime = dvr::serverNowMs();
}

void dvrServerThread::listActiveRequestIds(std::set<unsigned>& ids)
{
    {
        std::shared_lock lock(requestLock);
        for (dvrSharedObject<dvrServerRequest> const& request : requestList)
            ids.insert(request->id);
    }
    std::lock_guard lock(taskLock);
    auto addTask = [&ids](dvrSharedObject<dvrServerRequestTask> const& task) {
        if (!task)
            return;
        if (dvrSharedObject<dvrServerRequest> const request = task->request)
            ids.insert(request->id);
    };
    std::for_each(dispatchedList.begin(), dispatchedList.end(), addTask);
    std::for_each(finishedList.begin(), finishedList.end(), addTask);
    for (auto const& entry : sendQueue)
        addTask(entry.second.task);
}

void dvrServerThread::setUser(dvrWeakSharedObject<dvr::LoginUser> const& user)
{
    bool const loggedIn = static_cast<bool>(user.get());
    if (!loggedIn && hasUser())
        loginWaitStart.store(dvr::serverNowMs());
    loginState.user.setVal(user);
    if (loggedIn)
        everLoggedIn.store(true);
    if (loggedIn)
        wxLogMessage("[SERVER] User logged in on %s.", connectionName.getWX());
    else
        wxLogMessage("[SERVER] User logged out on %s.", connectionName.getWX());
}

bool dvrServerThread::hasUser() const
{
    return static_cast<bool>(loginState.user.getVal().get());
}

bool dvrServerThread::waitedForLoginSince(std::int64_t cutoffMs) const
{
    return IsAlive() && !hasUser() && loginWaitStart.load() <= cutoffMs;
}

bool dvrServerThread::mayHoldAnother(std::size_t textBytes)
{
    Limits const& bounds = limits();
    if (textBytes > bounds.requestTextBytes) {
        wxLogWarning("[SERVER] Request text of %zu bytes from client %s is over the bound before login, closing the "
                     "connection",
                     textBytes, connectionName.getWX());
        return false;
    }
    std::size_t count = 0;
    std::size_t held = textBytes;
    {
        std::shared_lock lock(requestLock);
        for (dvrSharedObject<dvrServerRequest> const& request : requestList) {
            ++count;
            held += request->text().size();
        }
    }
    if (count >= bounds.requests || held > bounds.heldTextBytes) {
        wxLogWarning("[SERVER] Client %s holds too many requests (%zu, %zu bytes of text), closing the connection",
                     connectionName.getWX(), count + 1, held);
        return false;
    }
    return true;
}

dvrSharedObject<dvrNetwork> dvrServerThread::getNetwork() const
{
    std::lock_guard lock(networkLock);
    return network;
}

bool dvrServerThread::sendReply(std::string const& text)
{
    dvrSharedObject<dvrNetwork> const socket = getNetwork();
    if (!socket)
        return false;
    std::lock_guard lock(sendLock);
    return socket->sendText(text, nullptr) > 0;
}

void dvrServerThread::setQuit()
{
    quitFlag.store(true);
    wakeUp();
}

void dvrServerThread::wakeUp()
{
    {
        std::lock_guard lock(wakeLock);
        wakePending = true;
    }
    wakeCondition.notify_one();
}

void dvrServerThread::watchFrames(dvr::Signal<>& newFrames)
{
    newFrames.connect(frameSlot);
}

std::optional<dvrServerThread::ProcessedTask> dvrServerThread::firstToSend()
{
    std::lock_guard lock(taskLock);
    if (sendQueue.empty())
        return std::nullopt;
    return sendQueue.begin()->second;
}

void dvrServerThread::sendDone()
{
    {
        std::lock_guard lock(taskLock);
        if (sendQueue.empty())
            return;
        ProcessedTask const& sent = sendQueue.begin()->second;
        if (sent.task) {
            if (dvrSharedObject<dvrServerRequest> const request = sent.task->request)
                queuedResponseBytes -= std::min(queuedResponseBytes, request->responseSize());
        }
        finishedList.push_back(sent.task);
        sendQueue.erase(sendQueue.begin());
    }
    wakeUp();
}

std::string dvrServerThread::peerHost() const
{
    std::optional<dvrIPAddress> const address = getRemoteAddress();
    return address ? address->getHost().getUTF8() : std::string("unknown");
}

void dvrServerThread::Entry()
{
    SetThreadName("virtual void* dvrServerThread::Entry()");
    dvr::LoginState::current() = loginState;
    dvr::LoginState::current().forceAdminMode = false;
    std::string const peer = peerHost();
    wxLogMessage("[SERVER] Accepted connection from %s.", wxString::FromUTF8(peer));
    try {
        while (!quitRequested() && !checkForAbort()) {
            NextPass next;
            clearFinishedRequests();
            {
                std::size_t const bound = limits().queuedResponseBytes;
                std::lock_guard lock(taskLock);
                next.sendBacklog = queuedResponseBytes > bound || dispatchedList.size() >= maxRunsInFlight;
            }
            {
                std::shared_lock lock(requestLock);
                for (dvrSharedObject<dvrServerRequest>& request : requestList)
                    processRequestIfDue(request, next);
            }
            clearUpFinishedTasks(next);
            waitForWork(next);
        }
    } catch (std::exception const& failure) {
        wxLogError("[SERVER] The connection %s failed: %s", connectionName.getWX(), wxString::FromUTF8(failure.what()));
    }
    wxLogMessage("[SERVER] Closed connection with %s.", wxString::FromUTF8(peer));
    finished.store(true);
}

void dvrServerThread::clearFinishedRequests()
{
    std::unique_lock lock(requestLock);
    requestList.remove_if([](dvrSharedObject<dvrServerRequest> const& request) { return request->finished; });
}

void dvrServerThread::waitForWork(NextPass const& next)
{
    if (next.poll) {
        std::this_thread::sleep_for(pollPause);
        return;
    }
    std::unique_lock lock(wakeLock);
    if (!next.again) {
        std::int64_t waitMs = loopIdleWaitMs;
        if (next.due)
            waitMs = std::clamp<std::int64_t>(*next.due - dvr::serverNowMs(), 0, loopIdleWaitMs);
        wakeCondition.wait_for(lock, std::chrono::milliseconds(waitMs),
                               [this] { return wakePending || quitRequested(); });
    }
    wakePending = false;
}

void dvrServerThread::processRequestIfDue(dvrSharedObject<dvrServerRequest>& request, NextPass& next)
{
    if (request->running) {
        // Its end wakes the loop; a paced request keeps the passes paced meanwhile.
        next.poll = next.poll || (request->interval == 0 && request->polled);
        return;
    }
    std::int64_t const now = dvr::serverNowMs();
    if (now < request->dueTime) {
        next.due = next.due ? std::min(*next.due, request->dueTime) : request->dueTime;
        return;
    }
    if (request->interval == 0) {
        dvrServerRequest::Readiness const readiness = request->readiness();
        request->polled = readiness == dvrServerRequest::Readiness::Unknown;
        next.poll = next.poll || request->polled;
        if (readiness == dvrServerRequest::Readiness::Idle)
            return;
    }
    // Held back until the sender has written enough; its progress wakes the loop (sendDone).
    if (next.sendBacklog)
        return;
    // Held back by a limit: the end of a run of its kind wakes the loop.
    if (!startCounting(*request))
        return;
    request->running = true;
    request->setAbort(false);
    if (!processRequest(request)) {
        next.poll = true;
        return;
    }
    {
        std::lock_guard lock(taskLock);
        next.sendBacklog = next.sendBacklog || dispatchedList.size() >= maxRunsInFlight;
    }
    if (request->interval > 0)
        request->dueTime = now + request->interval;
}

bool dvrServerThread::startCounting(dvrServerRequest const& request)
{
    std::string const& text = request.text();
    std::lock_guard lock(counterLock);
    if (startsWith(text, "sql")) {
        int& running = runningSqlByKey[request.sqlQueryKey()];
        if (running >= 2)
            return false;
        ++running;
    } else if (startsWith(text, "readframes ")) {
        if (runningReadframes >= 3)
            return false;
        ++runningReadframes;
    } else if (startsWith(text, "minutelist")) {
        if (runningMinutelist >= 1)
            return false;
        ++runningMinutelist;
    }
    return true;
}

void dvrServerThread::stopCounting(dvrServerRequest const& request)
{
    std::string const& text = request.text();
    std::lock_guard lock(counterLock);
    if (startsWith(text, "readframes "))
        --runningReadframes;
    else if (startsWith(text, "sql"))
        --runningSqlByKey[request.sqlQueryKey()];
    else if (startsWith(text, "minutelist"))
        --runningMinutelist;
}

bool dvrServerThread::processRequest(dvrSharedObject<dvrServerRequest>& request)
{
    dvrSharedObject<dvrServerRequestTask> task;
    {
        std::lock_guard lock(taskLock);
        if (!idleTasks.empty()) {
            task = idleTasks.front();
            idleTasks.pop_front();
            task->request = request;
        } else {
            task = dvrSharedObject<dvrServerRequestTask>(new dvrServerRequestTask(this, request, 0));
            task->setLoginState(loginState);
            task->addObserver(this, DVR_NOTIFY_TASK_DONE);
        }
        dispatchedList.push_back(task);
    }
    task->clearAbort();
    dvr::TaskScheduler* const scheduler = dvr::coreServices().taskScheduler();
    if (scheduler != nullptr && scheduler->pushTask(dvrSharedObject<dvr::Task>(task)))
        return true;
    // Refused: the request waits for the next pass; the task goes back to the pool.
    stopCounting(*request);
    request->running = false;
    std::lock_guard lock(taskLock);
    auto const found = std::find(dispatchedList.rbegin(), dispatchedList.rend(), task);
    if (found != dispatchedList.rend())
        dispatchedList.erase(std::next(found).base());
    task->request = dvrSharedObject<dvrServerRequest>();
    idleTasks.push_back(task);
    return false;
}

void dvrServerThread::clearUpFinishedTasks(NextPass& next)
{
    std::lock_guard lock(taskLock);
    for (auto entry = finishedList.begin(); entry != finishedList.end();) {
        dvrSharedObject<dvrServerRequestTask> const task = *entry;
        if (!task) {
            entry = finishedList.erase(entry);
            continue;
        }
        dvrSharedObject<dvrServerRequest> const request = task->request;
        task->request = dvrSharedObject<dvrServerRequest>();
        if (request) {
            request->running = false;
            if (request->interval < 0)
                request->finished = true;
            next.again = true;
        }
        if (task->executing()) {
            next.poll = true;
            ++entry;
            continue;
        }
        idleTasks.push_back(task);
        entry = finishedList.erase(entry);
    }
}

void dvrServerThread::receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag)
{
    if (flag != DVR_NOTIFY_TASK_DONE)
        return;
    auto* const done = dynamic_cast<dvrServerRequestTask*>(notifier);
    if (done == nullptr)
        return;
    queueResponse(done);
}

void dvrServerThread::queueResponse(dvrServerRequestTask* done)
{
    bool queued = false;
    {
        std::lock_guard lock(taskLock);
        auto const found = std::find_if(
            dispatchedList.begin(), dispatchedList.end(),
            [done](dvrSharedObject<dvrServerRequestTask> const& task) { return task.operator->() == done; });
        if (found == dispatchedList.end())
            return;
        dvrSharedObject<dvrServerRequestTask> const task = *found;
        dispatchedList.erase(found);
        dvrSharedObject<dvrServerRequest> const request = task->request;
        queued = !task->checkForAbort() && request && request->hasResponse.load() &&
                 (request->responseEnd > request->responseStart || request->interval < 0 || request->sendsEmptyReplies);
        if (queued) {
            std::uint64_t const weight = dvr::responseWeight(request->responseEnd);
            std::string const name = request->name();
            bool const stream = name == "getvideo" || name == "getrecording";
            sendQueue.emplace(dvr::sendOrderKey(sendQueue, weight, stream), ProcessedTask{task, weight});
            queuedResponseBytes += request->responseSize();
        } else {
            finishedList.push_back(task);
        }
    }
    // A queued response comes back to the loop through the sender (sendDone).
    if (queued)
        senderThread->wakeUp();
    else
        wakeUp();
}
