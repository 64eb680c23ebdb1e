// The runs of one recorder protocol connection's requests and the send queue of their responses.
#include "server/connection_runs.h"

#include "server/send_order.h"
#include "server/server_request.h"
#include "server/server_thread.h"

#include <algorithm>
#include <string>

// Moves pooled tasks through one cycle under a single lock: dispatched, then queued for sending or
// finished directly, then idle again. A task keeps its request until clearUpFinished detaches it,
// which is also when the request may run again. Response bytes are added when a run is queued and
// taken off when the sender hands it back, and backlogged uses that sum and the number of
// dispatched runs to hold back new ones.
bool dvrConnectionRuns::backlogged(std::size_t queuedBytesBound)
{
    std::lock_guard lock(taskLock);
    return queuedResponseBytes > queuedBytesBound || dispatchedList.size() >= maxRunsInFlight;
}

bool dvrConnectionRuns::atMaxInFlight()
{
    std::lock_guard lock(taskLock);
    return dispatchedList.size() >= maxRunsInFlight;
}

// A new task gets the login state and the end-of-run observer once; a pooled one keeps both and
// only has its request replaced. The task is listed before the caller can give it to the
// scheduler, so runEnded finds it even if the run ends at once.
dvrSharedObject<dvrServerRequestTask> dvrConnectionRuns::dispatch(dvrSharedObject<dvrServerRequest> const& request,
                                                                  dvrServerThread& connection)
{
    dvrSharedObject<dvrServerRequestTask> task;
    std::lock_guard lock(taskLock);
    if (!idleTasks.empty()) {
        task = idleTasks.front();
        idleTasks.pop_front();
        task->request = request;
    } else {
        task = dvrSharedObject<dvrServerRequestTask>(new dvrServerRequestTask(&connection, request, 0));
        task->setLoginState(connection.getLoginState());
        task->addObserver(&connection, DVR_NOTIFY_TASK_DONE);
    }
    dispatchedList.push_back(task);
    return task;
}

void dvrConnectionRuns::undispatch(dvrSharedObject<dvrServerRequestTask> const& task)
{
    std::lock_guard lock(taskLock);
    // Searched from the back, since a task that was just refused is normally among the last ones
    // added.
    auto const found = std::find(dispatchedList.rbegin(), dispatchedList.rend(), task);
    // A reverse iterator's base() lies one element further on, so it is advanced first. For A, B,
    // C with C found, found.base() is the end and std::next(found).base() is C.
    if (found != dispatchedList.rend())
        dispatchedList.erase(std::next(found).base());
    // An idle task must not keep a request alive.
    task->request = dvrSharedObject<dvrServerRequest>();
    idleTasks.push_back(task);
}

dvrConnectionRuns::Ended dvrConnectionRuns::runEnded(dvrServerRequestTask* done)
{
    std::lock_guard lock(taskLock);
    auto const found =
        std::find_if(dispatchedList.begin(), dispatchedList.end(),
                     [done](dvrSharedObject<dvrServerRequestTask> const& task) { return task.operator->() == done; });
    if (found == dispatchedList.end())
        return Ended::Unknown;
    dvrSharedObject<dvrServerRequestTask> const task = *found;
    dispatchedList.erase(found);
    dvrSharedObject<dvrServerRequest> const request = task->request;
    // An empty reply is still queued for a request that runs once, so its client gets an answer. A
    // repeating one with interval 1000 and nothing to send goes straight to the finished list,
    // unless it sends empty replies. An aborted run is never queued.
    bool const queued =
        !task->checkForAbort() && request && request->hasResponse.load() &&
        (request->responseEnd > request->responseStart || request->interval < 0 || request->sendsEmptyReplies);
    if (!queued) {
        finishedList.push_back(task);
        return Ended::Finished;
    }
    std::uint64_t const weight = dvr::responseWeight(request->responseEnd);
    std::string const name = request->name();
    bool const stream = name == "getvideo" || name == "getrecording";
    // The map is ordered by key and the sender takes the smallest, so the key computed here
    // decides when this response goes out relative to those waiting.
    sendQueue.emplace(dvr::sendOrderKey(sendQueue, weight, stream), ProcessedTask{task, weight});
    queuedResponseBytes += request->responseSize();
    return Ended::Queued;
}

dvrConnectionRuns::ClearedUp dvrConnectionRuns::clearUpFinished()
{
    ClearedUp result;
    std::lock_guard lock(taskLock);
    for (auto entry = finishedList.begin(); entry != finishedList.end();) {
        dvrSharedObject<dvrServerRequestTask> const task = *entry;
        if (!task) {
            entry = finishedList.erase(entry);
            continue;
        }
        dvrSharedObject<dvrServerRequest> const request = task->request;
        // Detached on the first visit. A task that is still executing stays in the list and is
        // seen again, and by then its request may be running in another task; clearing the running
        // flag a second time would allow overlapping runs.
        task->request = dvrSharedObject<dvrServerRequest>();
        if (request) {
            request->running = false;
            if (request->interval < 0)
                request->finished = true;
            result.again = true;
        }
        // The end of a run is reported while the worker may still be inside the task. Pooling it
        // now would let dispatch give it a new request too early, so it stays and the caller is
        // told to poll.
        if (task->executing()) {
            result.poll = true;
            ++entry;
            continue;
        }
        idleTasks.push_back(task);
        entry = finishedList.erase(entry);
    }
    return result;
}

void dvrConnectionRuns::abortRuns(std::optional<std::uint32_t> id)
{
    std::lock_guard lock(taskLock);
    for (dvrSharedObject<dvrServerRequestTask> const& task : dispatchedList) {
        if (!task)
            continue;
        dvrSharedObject<dvrServerRequest> const request = task->request;
        // Only dispatched runs are touched; responses already queued or finished stay where they
        // are. With an id, the request's own flag is left alone and just its tasks are aborted.
        if (!id) {
            task->abort();
            if (request)
                request->setAbort(true);
        } else if (request && request->id == *id) {
            task->abort();
        }
    }
}

void dvrConnectionRuns::listRequestIds(std::set<unsigned>& ids)
{
    std::lock_guard lock(taskLock);
    auto addTask = [&ids](dvrSharedObject<dvrServerRequestTask> const& task) {
        if (!task)
            return;
        if (dvrSharedObject<dvrServerRequest> const request = task->request)
            ids.insert(request->id);
    };
    std::for_each(dispatchedList.begin(), dispatchedList.end(), addTask);
    std::for_each(finishedList.begin(), finishedList.end(), addTask);
    // A response counts as held until the sender hands it back, so its id is listed even while it
    // is being written.
    for (auto const& entry : sendQueue)
        addTask(entry.second.task);
}

std::optional<dvrConnectionRuns::ProcessedTask> dvrConnectionRuns::firstToSend()
{
    std::lock_guard lock(taskLock);
    if (sendQueue.empty())
        return std::nullopt;
    // Returns a copy and leaves the entry in the queue; its bytes keep counting towards the
    // backlog until sendDone.
    return sendQueue.begin()->second;
}

bool dvrConnectionRuns::sendQueueEmpty()
{
    std::lock_guard lock(taskLock);
    return sendQueue.empty();
}

bool dvrConnectionRuns::sendDone()
{
    std::lock_guard lock(taskLock);
    if (sendQueue.empty())
        return false;
    ProcessedTask const& sent = sendQueue.begin()->second;
    if (sent.task) {
        // The minimum keeps the unsigned count from wrapping: taking 150 from 100 leaves 0.
        if (dvrSharedObject<dvrServerRequest> const request = sent.task->request)
            queuedResponseBytes -= std::min(queuedResponseBytes, request->responseSize());
    }
    // Copied to the finished list before the erase, because sent refers into the map entry that
    // the erase destroys.
    finishedList.push_back(sent.task);
    sendQueue.erase(sendQueue.begin());
    return true;
}
