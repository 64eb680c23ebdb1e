// dvrLiveFanout: the one writer of a camera's live frames for every protocol connection that streams
// them.
#pragma once

#include "runtime/signal.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class dvrServerThread;

// One thread per camera frame ring that live streams pass frames from. At each new frame it visits
// every connection that watches the ring and lets it write its new frames from there
// (dvrServerThread::writeLiveFrames), which never waits for a socket or for the connection's own
// loop: a connection that is busy, slow or encrypted is woken to do it on its own threads instead. So
// a frame costs one thread wake-up for all the clients of a camera rather than one per client, and a
// stalled client holds up nobody else.
//
// Shared (std::shared_ptr) by the connections that watch the ring; forFrames hands out the one writer
// of a ring while any connection holds it. The last holder's release stops and joins the thread (on
// that holder's thread, never the writer's own). A ring that goes away first leaves the writer idle.
//
// Threads: the ring's signal on the camera's thread (a mark and a wake-up only); the writer's thread;
// connections subscribe from their request runs and unsubscribe as they stop. listLock guards the
// subscribers and is never held while a connection is visited; roundLock is held for a whole round,
// so that unsubscribe can wait for the round that may still visit the connection.
class dvrLiveFanout {
public:
    // The writer of the ring whose newFrames signal this is, made and started on first use.
    static std::shared_ptr<dvrLiveFanout> forFrames(dvr::Signal<>& newFrames);

    explicit dvrLiveFanout(dvr::Signal<>& newFrames);
    // Disconnects from the signal, then stops and joins the thread.
    ~dvrLiveFanout();
    dvrLiveFanout(dvrLiveFanout const&) = delete;
    dvrLiveFanout& operator=(dvrLiveFanout const&) = delete;

    // The connection is visited from the next round on; subscribing twice visits it once. Any thread,
    // the writer's own included.
    void subscribe(dvrServerThread& connection);
    // The connection is visited no more once this returns (a round in progress is waited for). Never
    // from the writer's thread.
    void unsubscribe(dvrServerThread& connection);
    // Whether the thread is running (false when it could not be started: the connections are then
    // only woken, from the camera's thread).
    bool writing() const { return m_thread.joinable(); }

private:
    void frameAdded();
    void Entry();

    dvr::Signal<>* const m_frames; // the registry's key only; never used once the ring may be gone
    std::mutex m_wakeLock;
    std::condition_variable m_wakeSignal;
    bool m_pending = false;  // guarded by m_wakeLock
    bool m_stopping = false; // guarded by m_wakeLock
    std::mutex m_listLock;
    std::vector<dvrServerThread*> m_subscribers; // guarded by m_listLock
    std::mutex m_roundLock;
    std::thread m_thread;
    dvr::MemberSlot<dvrLiveFanout> m_slot{this, &dvrLiveFanout::frameAdded};
};
