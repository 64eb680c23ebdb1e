// The thread of a remote recorder's camera and its queued response handlers.
#include "link/client_camera_thread.h"

#include "link/camera_client.h"
#include "runtime/login_state.h"
#include "runtime/thread_name.h"
#include "tools/time.h"

#include <wx/log.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <string>
#include <utility>

namespace {

// Carries answers from the link's client thread to the camera's own thread and marks the camera
// when video stays away. dataReceived queues an answer and calls the hook, which is update(); that
// wakes loop(), where handOver lends the camera the bytes of one answer and then pops it. The
// handlers' queues and the wake flag are shared between the two threads, each under its own lock.
// run() must succeed before anything is handed over, and the destructor stops the loop before it
// cuts the hooks.
constexpr std::size_t s_stackSize = 2 * 1024 * 1024;
constexpr std::int64_t s_silenceLimitMs = 30'000;
constexpr std::int64_t s_waitSliceMs = 1'000;

} // namespace

// ---- dvrQueuedResponseHandler ----

dvrQueuedResponseHandler::dvrQueuedResponseHandler(std::function<void()> arrival) : m_arrival(std::move(arrival)) {}

void* dvrQueuedResponseHandler::getBuffer(unsigned length, unsigned)
{
    m_filling.assign(length, 0);
    return m_filling.data();
}

void dvrQueuedResponseHandler::dataReceived(void* data, unsigned length, unsigned id)
{
    if (data == nullptr || length >= m_filling.size())
        return;
    Answer answer;
    answer.id = id;
    answer.length = length;
    answer.bytes = std::move(m_filling);
    answer.bytes.resize(std::size_t{length} + 1);
    answer.bytes[length] = 0;
    m_filling = {};
    std::lock_guard lock(m_lock);
    // The limit counts m_queue alone: with 64 answers already swapped into m_reading, another 64
    // can wait here before the newest is dropped.
    if (m_forgotten || m_queue.size() >= s_maxQueued)
        return;
    m_queue.push_back(std::move(answer));
    // Called under the lock, so once forgetOwner has returned no call into the owner is running or
    // can start.
    if (m_arrival)
        m_arrival();
}

bool dvrQueuedResponseHandler::peekResponse(unsigned& id, unsigned char*& data, unsigned& length)
{
    // Taking the whole queue in one swap, and only when m_reading is empty, keeps the answers in
    // order and costs one short lock per batch.
    if (m_reading.empty()) {
        std::lock_guard lock(m_lock);
        std::swap(m_reading, m_queue);
    }
    if (m_reading.empty())
        return false;
    Answer& oldest = m_reading.front();
    id = oldest.id;
    data = oldest.bytes.data();
    length = oldest.length;
    return true;
}

void dvrQueuedResponseHandler::popResponse()
{
    if (!m_reading.empty())
        m_reading.pop_front();
}

void dvrQueuedResponseHandler::forgetOwner()
{
    std::deque<Answer> dropped;
    std::lock_guard lock(m_lock);
    m_forgotten = true;
    m_arrival = nullptr;
    std::swap(dropped, m_queue);
}

// ---- dvrClientCameraThread ----

dvrClientCameraThread::dvrClientCameraThread(dvrCamera_client* camera)
    : m_camera(camera), m_videoHandler(new dvrQueuedResponseHandler([this] { update(); })),
      m_audioHandler(new dvrQueuedResponseHandler([this] { update(); })),
      m_settingsHandler(new dvrQueuedResponseHandler([this] { update(); }))
{
}

dvrClientCameraThread::~dvrClientCameraThread()
{
    // Set before the wake-up: woken first, the loop could find no stop request, go back to an
    // unlimited wait and leave the join hanging.
    m_stopRequested = true;
    update();
    if (m_started) {
        if (pthread_equal(pthread_self(), m_thread))
            pthread_detach(m_thread);
        else
            pthread_join(m_thread, nullptr);
    }
    // The request table may still hold the handlers for a moment; they drop what comes.
    m_videoHandler->forgetOwner();
    m_audioHandler->forgetOwner();
    m_settingsHandler->forgetOwner();
}

bool dvrClientCameraThread::run()
{
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return false;
    pthread_attr_setstacksize(&attributes, s_stackSize);
    m_started = pthread_create(&m_thread, &attributes, &dvrClientCameraThread::entry, this) == 0;
    pthread_attr_destroy(&attributes);
    return m_started;
}

void dvrClientCameraThread::update()
{
    {
        std::lock_guard lock(m_wakeLock);
        m_woken = true;
    }
    m_wake.notify_one();
}

void dvrClientCameraThread::forgetCamera()
{
    std::lock_guard lock(m_threadMutex);
    m_camera = nullptr;
}

void* dvrClientCameraThread::entry(void* self)
{
    SetThreadName("virtual void* dvrClientCameraThread::Entry()");
    try {
        static_cast<dvrClientCameraThread*>(self)->loop();
    } catch (std::exception const& error) {
        wxLogError("The thread of a remote camera ended: %s", error.what());
    } catch (...) {
        wxLogError("The thread of a remote camera ended by an unknown error");
    }
    return nullptr;
}

void dvrClientCameraThread::wait(std::optional<std::int64_t> limitMs)
{
    std::unique_lock lock(m_wakeLock);
    if (limitMs)
        m_wake.wait_for(lock, std::chrono::milliseconds(*limitMs), [this] { return m_woken; });
    else
        m_wake.wait(lock, [this] { return m_woken; });
    // Several wake-ups merge into this one flag, so the loop has to drain the queues; one that
    // comes while answers are handled makes the next wait return at once.
    m_woken = false;
}

bool dvrClientCameraThread::handOver(dvrQueuedResponseHandler& handler,
                                     void (dvrCamera_client::*receive)(unsigned char*, unsigned, unsigned))
{
    unsigned id = 0;
    unsigned char* data = nullptr;
    unsigned length = 0;
    if (!handler.peekResponse(id, data, length))
        return false;
    {
        std::lock_guard lock(m_threadMutex);
        if (m_camera != nullptr)
            (m_camera->*receive)(data, length, id);
    }
    // Popped after the call because data points into the answer; without a camera the answer is
    // dropped here.
    handler.popResponse();
    return true;
}

void dvrClientCameraThread::loop()
{
    // Settings received from the remote recorder are applied by the system, not by a user.
    dvr::LoginState::current().forceAdminMode = true;
    std::int64_t last = dvrTime::now().toMilliSeconds();
    while (!stopping()) {
        std::int64_t const elapsed = dvrTime::now().toMilliSeconds() - last;
        if (elapsed >= s_silenceLimitMs) {
            {
                std::lock_guard lock(m_threadMutex);
                if (m_camera != nullptr)
                    m_camera->getStatus().streamState.set(2);
            }
            wait(std::nullopt);
        } else {
            // With the last video 29,600 ms ago this waits 400 ms, with 5,000 ms ago 1,000 ms. The
            // wait runs on real time but the limit on dvrTime, so the clock is read again after
            // each slice.
            wait(std::min(s_silenceLimitMs - elapsed, s_waitSliceMs));
        }
        bool handled = true;
        while (handled && !stopping()) {
            handled = false;
            if (handOver(*m_videoHandler, &dvrCamera_client::receiveImage)) {
                handled = true;
                // Video alone restarts the silence count; an audio answer during the silence wakes
                // the loop, which then sets state 2 again.
                last = dvrTime::now().toMilliSeconds();
            }
            // handOver stands left of the || so that it runs even when video was handled in this
            // pass.
            handled = handOver(*m_audioHandler, &dvrCamera_client::receiveAudio) || handled;
            handled = handOver(*m_settingsHandler, &dvrCamera_client::receiveSettings) || handled;
        }
    }
}
