// The connection loop of the recorder protocol server: request scheduling, the tasks that run the
// requests, the send order of their responses, and the connection's orderly end.
#include "server/server_thread.h"

#include "cameras/playback_camera.h"
#include "network/network.h"
#include "objects/core_services.h"
#include "runtime/task_scheduler.h"
#include "runtime/thread_name.h"
#include "server/key_auth_manager.h"
#include "server/live_fanout.h"
#include "server/send_order.h"
#include "server/server_lists.h"
#include "server/server_receiver_thread.h"
#include "server/server_sender_thread.h"
#include "server/server_sql.h"

#include <wx/log.h>

#include <algorithm>
#include <exception>

namespace {

dvr::UString nextConnectionName()
{
    static std::mutex counterLock;
    static std::uint64_t counter = 0;
    std::lock_guard lock(counterLock);
    ++counter;
    return dvr::UString::fromUTF8("incoming_connection_" + std::to_string(counter));
}

// The pause of a pass that paces its requests, and the longest sleep of an idle connection: a
// safety net only, since everything that gives the loop work wakes it.
constexpr auto pollPause = std::chrono::milliseconds(1);
constexpr std::int64_t loopIdleWaitMs = 1000;

// The connection whose loop turn this thread holds while it runs requests itself and writes their
// responses (runOnConnection), if any.
thread_local dvrServerThread const* runningOnConnection = nullptr;

} // namespace

// ---- the connection ----

dvrServerThread::dvrServerThread(dvrDevice_server* server_, dvrSharedObject<dvrNetwork> const& network_,
                                 std::optional<std::int64_t> acceptedMs)
    : connectionName(nextConnectionName()), socket(network_, acceptedMs.value_or(dvr::serverNowMs())),
      session(connectionName, socket.activityTime()), server(server_)
{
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
    return loopThread.start([this] { Entry(); });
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
    runs.abortRuns(std::nullopt);
    socket.disconnect();
    sql.interrupt(std::nullopt);
    if (loopThread.joinable())
        loopThread.join();
    // The tasks forget the connection, each after its run in progress has returned.
    notify(DVR_NOTIFY_DESTROYED);
    waker.stopWatching();
    // After this no ring writer visits the connection; the last holder of a writer joins its thread.
    std::vector<std::shared_ptr<dvrLiveFanout>> watched;
    {
        std::lock_guard lock(fanoutLock);
        watched.swap(fanouts);
    }
    for (std::shared_ptr<dvrLiveFanout> const& writer : watched)
        writer->unsubscribe(*this);
    watched.clear();
    receiverThread->stop();
    senderThread->stop();
    socket.take();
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
    dvrSharedObject<dvrNetwork> const network = getNetwork();
    return !network || !network->isSocketGood();
}

std::optional<dvrIPAddress> dvrServerThread::getRemoteAddress() const
{
    return socket.remoteAddress();
}

dvrSharedObject<dvrNetwork> dvrServerThread::getNetwork() const
{
    return socket.get();
}

dvrSharedObject<dvrCamera_viewer> dvrServerThread::requireViewer(std::int32_t device, std::int32_t channel)
{
    return view.requireViewer(device, channel);
}

dvrSharedObject<dvrServerThread::CameraList const> dvrServerThread::listedCameras()
{
    return view.listedCameras();
}

void dvrServerThread::wakeSender()
{
    senderThread->wakeUp();
}

dvrSharedObject<dvrCamera> dvrServerThread::getLocalCam(unsigned index)
{
    return view.getLocalCam(index);
}

dvrSharedObject<dvrCamera_server> dvrServerThread::getServerCam(unsigned index, bool recording)
{
    return view.getServerCam(index, recording);
}

void dvrServerThread::listActiveRequestIds(std::set<unsigned>& ids)
{
    requests.listIds(ids);
    runs.listRequestIds(ids);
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
    requests.measure(count, held);
    if (count >= bounds.requests || held > bounds.heldTextBytes) {
        wxLogWarning("[SERVER] Client %s holds too many requests (%zu, %zu bytes of text), closing the connection",
                     connectionName.getWX(), count + 1, held);
        return false;
    }
    return true;
}

void dvrServerThread::setQuit()
{
    quitFlag.store(true);
    wakeUp();
}

// What one pass of the loop leaves for the next: how long it may sleep.
struct dvrServerThread::NextPass {
    // A request whose runs are paced, or a task the loop must look at again: 1 ms.
    bool poll = false;
    // A request was made ready to run again: no sleep.
    bool again = false;
    // The earliest due time of a waiting request (serverNowMs).
    std::optional<std::int64_t> due;
    // The responses waiting for the sender hold too many bytes, or maxRunsInFlight runs have not
    // ended: no run starts in this pass.
    bool sendBacklog = false;
};

void dvrServerThread::sendDone()
{
    // The holder of the loop turn that wrote it clears it up in the same pass.
    if (runs.sendDone() && runningOnConnection != this)
        wakeUp();
}

void dvrServerThread::watchFrames(dvr::Signal<>& newFrames)
{
    std::shared_ptr<dvrLiveFanout> const writer = dvrLiveFanout::forFrames(newFrames);
    {
        std::lock_guard lock(fanoutLock);
        // Once stopped, the connection holds no writer any more.
        if (stopRequested.load())
            return;
        if (std::find(fanouts.begin(), fanouts.end(), writer) == fanouts.end())
            fanouts.push_back(writer);
    }
    writer->subscribe(*this);
}

void dvrServerThread::writeLiveFrames()
{
    // A bad socket is found where the frame is written.
    if (quitRequested())
        return;
    std::unique_lock turn(loopTurn, std::try_to_lock);
    // A TLS filter writes a frame whole, waiting for the socket: the connection's own threads do it.
    if (!turn.owns_lock() || isEncrypted()) {
        wakeUp();
        return;
    }
    liveStreams.clear();
    requests.forEach([this](dvrSharedObject<dvrServerRequest>& request) {
        if (!request->running && !request->finished && request->interval == 0 && request->runsOnConnection() &&
            request->readiness() == dvrServerRequest::Readiness::Ready)
            liveStreams.push_back(request);
    });
    if (liveStreams.empty())
        return;
    dvr::LoginState::current() = session.loginState();
    dvr::LoginState::current().forceAdminMode = false;
    bool leftToLoop = false;
    // Each stream runs here outside the request lock, as on the loop, and its frame goes straight to
    // the socket when nothing is queued before it; otherwise it joins the send queue as a run's
    // response does.
    for (dvrSharedObject<dvrServerRequest> const& request : liveStreams) {
        if (!runLimits.tryStart(*request)) {
            leftToLoop = true;
            continue;
        }
        request->running = true;
        request->setAbort(false);
        request->setShared(true);
        try {
            request->process();
        } catch (std::exception const& failure) {
            wxLogError("[SERVER] Request \"%s\" failed: %s", wxString::FromUTF8(request->name()),
                       wxString::FromUTF8(failure.what()));
        }
        request->setShared(false);
        runLimits.stop(*request);
        bool const answered = request->hasResponse.load() && !request->checkForAbort();
        if (answered && request->responseSize() > 0 && senderThread->sendWithoutWaiting(*request)) {
            request->keepWhole(false);
            request->running = false;
            continue;
        }
        // Anything else sees the response whole.
        request->keepWhole(answered);
        if (answered && (request->responseSize() > 0 || request->sendsEmptyReplies)) {
            // The sender writes it in turn and the loop makes the stream ready again (sendDone).
            dvrSharedObject<dvrServerRequestTask> const task = runs.dispatch(request, *this);
            task->clearAbort();
            if (runs.runEnded(task.operator->()) == dvrConnectionRuns::Ended::Queued) {
                senderThread->wakeUp();
                continue;
            }
            leftToLoop = true;
            continue;
        }
        request->running = false;
    }
    liveStreams.clear();
    if (leftToLoop)
        wakeUp();
}

// The loop sleeps while it has nothing to do. A new request, the end of a run, a deleted request, the
// end of the connection and a new frame in a camera ring that a live request watches wake it
// (wakeUp); a request repeating at a positive interval wakes it at its due time. A request repeating
// without a pause is run only when it has something new (dvrServerRequest::readiness); one that
// cannot tell is run at most once per millisecond. While such a request waits, or a run waits for the
// scheduler to take it, the loop pauses for 1 ms at most: any wake-up ends the pause, so the other
// requests are not held behind the paced ones.
void dvrServerThread::Entry()
{
    SetThreadName("virtual void* dvrServerThread::Entry()");
    dvr::LoginState::current() = session.loginState();
    dvr::LoginState::current().forceAdminMode = false;
    std::string const peer = peerHost();
    wxLogMessage("[SERVER] Accepted connection from %s.", wxString::FromUTF8(peer));
    try {
        while (!quitRequested() && !checkForAbort()) {
            NextPass next;
            {
                std::lock_guard turn(loopTurn);
                requests.removeFinished();
                next.sendBacklog = runs.backlogged(limits().queuedResponseBytes);
                requests.forEach(
                    [this, &next](dvrSharedObject<dvrServerRequest>& request) { processRequestIfDue(request, next); });
                runOnConnection();
                clearUpFinishedTasks(next);
            }
            waitForWork(next);
        }
    } catch (std::exception const& failure) {
        wxLogError("[SERVER] The connection %s failed: %s", connectionName.getWX(), wxString::FromUTF8(failure.what()));
    }
    wxLogMessage("[SERVER] Closed connection with %s.", wxString::FromUTF8(peer));
    finished.store(true);
}

void dvrServerThread::waitForWork(NextPass const& next)
{
    if (next.poll) {
        // A wake-up (a new request, a run's end) ends the pause early: only the paced requests
        // wait for it (processRequestIfDue).
        waker.wait(pollPause.count(), quitFlag);
        return;
    }
    std::optional<std::int64_t> waitMs;
    if (!next.again) {
        waitMs = loopIdleWaitMs;
        if (next.due)
            waitMs = std::clamp<std::int64_t>(*next.due - dvr::serverNowMs(), 0, loopIdleWaitMs);
    }
    waker.wait(waitMs, quitFlag);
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
        // One that cannot tell whether it has something new runs at most once per pause, however
        // often other work wakes the loop.
        auto const realNow = std::chrono::steady_clock::now();
        if (request->polled && realNow < request->nextPolledRun) {
            next.poll = true;
            return;
        }
        dvrServerRequest::Readiness const readiness = request->readiness();
        request->polled = readiness == dvrServerRequest::Readiness::Unknown;
        next.poll = next.poll || request->polled;
        if (readiness == dvrServerRequest::Readiness::Idle)
            return;
        if (request->polled)
            request->nextPolledRun = realNow + pollPause;
    }
    // Held back until the sender has written enough; its progress wakes the loop (sendDone).
    if (next.sendBacklog)
        return;
    // Held back by a limit: the end of a run of its kind wakes the loop.
    if (!runLimits.tryStart(*request))
        return;
    request->running = true;
    request->setAbort(false);
    if (!processRequest(request)) {
        next.poll = true;
        return;
    }
    next.sendBacklog = next.sendBacklog || runs.atMaxInFlight();
    if (request->interval > 0)
        request->dueTime = now + request->interval;
}

bool dvrServerThread::processRequest(dvrSharedObject<dvrServerRequest>& request)
{
    dvrSharedObject<dvrServerRequestTask> const task = runs.dispatch(request, *this);
    task->clearAbort();
    if (request->runsOnConnection()) {
        connectionRuns.push_back(task);
        return true;
    }
    dvr::TaskScheduler* const scheduler = dvr::coreServices().taskScheduler();
    if (scheduler != nullptr && scheduler->pushTask(dvrSharedObject<dvr::Task>(task)))
        return true;
    // Refused: the request waits for the next pass; the task goes back to the pool.
    runLimits.stop(*request);
    request->running = false;
    runs.undispatch(task);
    return false;
}

void dvrServerThread::runOnConnection()
{
    if (connectionRuns.empty())
        return;
    // The run ends as on a worker: its end is heard (receiveNotify) and its response queued, but
    // the sender is woken only when it is writing; otherwise this thread writes.
    runningOnConnection = this;
    queuedOnConnection = false;
    for (dvrSharedObject<dvrServerRequestTask> const& task : connectionRuns) {
        task->execute();
        task->notify(DVR_NOTIFY_TASK_DONE, nullptr);
    }
    connectionRuns.clear();
    if (queuedOnConnection)
        senderThread->sendNowOrWake();
    runningOnConnection = nullptr;
}

void dvrServerThread::clearUpFinishedTasks(NextPass& next)
{
    dvrConnectionRuns::ClearedUp const cleared = runs.clearUpFinished();
    next.again = next.again || cleared.again;
    next.poll = next.poll || cleared.poll;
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
    // A queued response comes back to the loop through the sender (sendDone).
    // On the connection thread (runOnConnection) only that thread reads and writes the marks.
    bool const onConnection = runningOnConnection == this;
    switch (runs.runEnded(done)) {
    case dvrConnectionRuns::Ended::Queued:
        if (onConnection)
            queuedOnConnection = true;
        else
            senderThread->wakeUp();
        break;
    case dvrConnectionRuns::Ended::Finished:
        wakeUp();
        break;
    case dvrConnectionRuns::Ended::Unknown:
        break;
    }
}
