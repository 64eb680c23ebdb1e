// The "observeevents" request: hands the events posted on this recorder to a client, one per run.
#pragma once

#include "runtime/shared_object.h"
#include "runtime/signal.h"
#include "server/server_request.h"

#include <deque>
#include <mutex>
#include <string>

namespace dvr {
class Event;
}

// "observeevents", sent with a repeat interval: each run takes the oldest event posted since the
// request was made and answers its XML form and a NUL byte; a run with no event waiting sends
// nothing. At most 100 events wait: a later one is dropped, with an error line per dropped event, so
// a burst between two runs loses its excess. A client repeating every 40 ms gets at most 25 events a
// second.
//
// Threads: made on the connection's receiver thread; events arrive on the posting threads, runs on
// scheduler workers; m_lock guards the queue, and an event is serialised outside it.
class dvrServerRequest_observeevents : public dvrServerRequest {
public:
    static constexpr std::size_t maxQueued = 100;

    dvrServerRequest_observeevents(dvrServerThread* connection, std::string const& text);
    ~dvrServerRequest_observeevents() override;

    void process() override;

private:
    void pushEvent(dvrSharedObject<dvr::Event const> const& event);

    std::mutex m_lock;
    std::deque<dvrSharedObject<dvr::Event const>> m_queue; // guarded by m_lock; oldest first
    dvr::MemberSlot<dvrServerRequest_observeevents, dvrSharedObject<dvr::Event const> const&> m_slot{
        this, &dvrServerRequest_observeevents::pushEvent};
};
