// dvrClientCameraThread: the thread of a remote recorder's camera that takes the answers of the
// camera's requests off the link and hands them to the camera; dvrQueuedResponseHandler, the response
// handler that keeps answers for it.
#pragma once

#include "objects/response_handler.h"
#include "runtime/shared_object.h"
#include "text/ustring.h"

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

class dvrCamera_client;

// A response handler that keeps every answer until its owner's thread takes it. The link's client
// thread fills one answer at a time (getBuffer, then dataReceived), queues it and calls the arrival
// hook; the owner's thread reads the oldest answer in place with peekResponse and removes it with
// popResponse. Only the queue hand-over is locked, so the link goes on receiving while the owner
// works on an answer.
//
// At most s_maxQueued answers wait: beyond that a new answer is dropped, so a stalled owner cannot
// make the link fill memory. After forgetOwner answers are dropped and the hook is no longer called
// (a handler still listed in the link's request table outlives its owner).
class dvrQueuedResponseHandler : public dvrResponseHandler {
public:
    static constexpr std::size_t s_maxQueued = 64;

    // arrival: called on the link's client thread after each queued answer, under the queue lock; it
    // must not block.
    explicit dvrQueuedResponseHandler(std::function<void()> arrival);

    void* getBuffer(unsigned length, unsigned id) override;
    void dataReceived(void* data, unsigned length, unsigned id) override;

    // The oldest answer: its request id, its bytes (followed by a zero byte the length does not count)
    // and its length. The bytes may be changed in place and stay valid until popResponse. False when
    // no answer waits. Owner's thread only.
    bool peekResponse(unsigned& id, unsigned char*& data, unsigned& length);
    // Removes the answer peekResponse gave; nothing when none waits. Owner's thread only.
    void popResponse();
    // Drops the hook and every waiting answer; later answers are dropped. Any thread.
    void forgetOwner();

private:
    struct Answer {
        unsigned id = 0;
        unsigned length = 0;
        std::vector<unsigned char> bytes; // length + 1 bytes, the last one zero
    };

    std::vector<unsigned char> m_filling; // client thread only, between getBuffer and dataReceived

    std::mutex m_lock; // guards the three below
    std::function<void()> m_arrival;
    bool m_forgotten = false;
    std::deque<Answer> m_queue;

    std::deque<Answer> m_reading; // owner's thread only
};

// The thread of one client camera while it has requests on the link. It owns the response handlers of
// the camera's video, audio and settings requests; the link's client thread queues answers into them
// and wakes this thread, which hands them to the camera one at a time, at most one per request in each
// pass, so a burst of video does not hold up audio or settings. Decoding thus never runs on the link's
// own thread.
//
// It also watches the video: when no video answer came for 30 s of the replaceable clock
// (dvrTime::now), the camera's stream state becomes 2 and the thread sleeps until an answer or its
// end wakes it. The wait before that mark is cut into slices of at most 1 s.
//
// Owned by its camera, which makes it when its first request needs it and destroys it when the last
// one has gone; the destructor stops and joins the system thread (2 MiB stack). forgetCamera comes from
// the camera's destructor, before the thread goes; it waits for an answer being handed over. Lock
// order: the thread mutex before whatever the camera takes while it handles an answer.
class dvrClientCameraThread {
public:
    explicit dvrClientCameraThread(dvrCamera_client* camera);
    // Stops and joins the system thread, then lets the handlers forget it.
    ~dvrClientCameraThread();
    dvrClientCameraThread(dvrClientCameraThread const&) = delete;
    dvrClientCameraThread& operator=(dvrClientCameraThread const&) = delete;

    // Starts the system thread; false when it could not be created.
    bool run();
    // Wakes the thread; the arrival hook of the three handlers.
    void update();
    // From now on answers are dropped without reaching the camera.
    void forgetCamera();

    dvrSharedObject<dvrQueuedResponseHandler> videoHandler() const { return m_videoHandler; }
    dvrSharedObject<dvrQueuedResponseHandler> audioHandler() const { return m_audioHandler; }
    dvrSharedObject<dvrQueuedResponseHandler> settingsHandler() const { return m_settingsHandler; }


private:
    static void* entry(void* self);
    void loop();
    bool stopping() const { return m_stopRequested.load(); }
    // Waits for a wake-up, at most the time given (ms); none: without a limit.
    void wait(std::optional<std::int64_t> limitMs);
    // Hands the oldest answer of the handler to the camera (when there still is one) and removes it;
    // false when none waited.
    bool handOver(dvrQueuedResponseHandler& handler,
                  void (dvrCamera_client::*receive)(unsigned char*, unsigned, unsigned));

    std::recursive_mutex m_threadMutex; // guards m_camera; held while an answer is handed over
    dvrCamera_client* m_camera;

    std::mutex m_wakeLock; // guards m_woken
    std::condition_variable m_wake;
    bool m_woken = false;
    std::atomic<bool> m_stopRequested = false;

    dvrSharedObject<dvrQueuedResponseHandler> const m_videoHandler;
    dvrSharedObject<dvrQueuedResponseHandler> const m_audioHandler;
    dvrSharedObject<dvrQueuedResponseHandler> const m_settingsHandler;

    pthread_t m_thread{};
    bool m_started = false; // the owner's
};
