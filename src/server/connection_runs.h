// dvrConnectionRuns: the runs of one recorder protocol connection's requests, from the hand-over to
// the scheduler to the response the sender writes, and the pool of tasks they run in.
#pragma once

#include "runtime/shared_object.h"
#include "server/server_task.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <set>

class dvrServerRequest;
class dvrServerThread;

// The task lists of one connection, owned by the connection (dvrServerThread). A task goes from the
// idle pool to the dispatched list when the connection thread hands its request to the scheduler; when
// its run ends (on the worker) its response goes to the send queue, or the task straight to the
// finished list; the sender writes the queue's first entry and moves it to the finished list; the
// connection thread clears the finished list up and puts the tasks back into the pool. The receiver
// thread aborts runs (delrequest) and the owner all of them (stop). taskLock guards every list, the
// send queue and its byte count; it is taken under the connection's requestLock and held while a
// task's request handle is read or replaced (that handle's own lock nests inside it).
class dvrConnectionRuns {
public:
    // A finished request waiting for the sender, with its weight in the send order.
    struct ProcessedTask {
        dvrSharedObject<dvrServerRequestTask> task;
        std::uint64_t weight = 1;
    };
    // What clearing up the finished list found: a request made ready to run again, or a task still
    // executing that the loop must look at again.
    struct ClearedUp {
        bool again = false;
        bool poll = false;
    };
    // How handing in an ended run went.
    enum class Ended { Unknown, Queued, Finished };

    // The runs handed to the scheduler and not yet ended, at most; the scheduler has fewer workers, so
    // this costs no parallelism, and it keeps the runs that end after the response bound is reached
    // few.
    static constexpr std::size_t maxRunsInFlight = 8;

    // Whether the responses waiting for the sender hold more than queuedBytesBound, or
    // maxRunsInFlight runs have not ended: no run starts then.
    bool backlogged(std::size_t queuedBytesBound);
    bool atMaxInFlight();
    // A task of the pool (or a new one, observed by the connection for the end of its runs) with the
    // request, in the dispatched list.
    dvrSharedObject<dvrServerRequestTask> dispatch(dvrSharedObject<dvrServerRequest> const& request,
                                                   dvrServerThread& connection);
    // Takes a task the scheduler refused back into the pool.
    void undispatch(dvrSharedObject<dvrServerRequestTask> const& task);
    // Moves the task whose run ended out of the dispatched list: its response, when it has one to
    // send, into the send queue, the task otherwise into the finished list. Unknown for a task not
    // dispatched. Worker thread.
    Ended runEnded(dvrServerRequestTask* done);
    // Marks the requests of the finished tasks as not running (and those that run once as finished)
    // and puts back into the pool every task that is no longer executing. Connection thread.
    ClearedUp clearUpFinished();

    // Aborts the runs of the request with the id (every run for none): their tasks, and with every
    // run the requests' own abort flags too, so a slow request returns early.
    void abortRuns(std::optional<std::uint32_t> id);
    // Adds the ids of the requests of every task not in the pool.
    void listRequestIds(std::set<unsigned>& ids);

    // The sender takes the smallest-key entry of the send queue and, once it is written (or dropped),
    // hands it back; false when the queue was empty. Sender thread.
    std::optional<ProcessedTask> firstToSend();
    // Whether no response waits for the sender.
    bool sendQueueEmpty();
    bool sendDone();

private:
    std::mutex taskLock;
    std::deque<dvrSharedObject<dvrServerRequestTask>> idleTasks;     // guarded by taskLock
    std::list<dvrSharedObject<dvrServerRequestTask>> dispatchedList; // guarded by taskLock
    std::list<dvrSharedObject<dvrServerRequestTask>> finishedList;   // guarded by taskLock
    std::map<std::uint64_t, ProcessedTask> sendQueue;                // guarded by taskLock
    std::size_t queuedResponseBytes = 0;                             // guarded by taskLock
};
