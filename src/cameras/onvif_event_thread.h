// dvrONVIFEventThread: the pull-point subscription of one ONVIF camera, turning its notifications
// into the camera's digital inputs and detector settings.
#pragma once

#include "runtime/sized_thread.h"
#include "text/ustring.h"
#include "tools/abort_checker.h"

#include <atomic>

class dvrCamera_onvif;

// Made, started, stopped and deleted by the camera's worker thread only (dvrONVIFThread). The thread
// subscribes at the camera's event service, then pulls one message at a time (the camera may hold a
// pull for 30 s), applies it and renews the subscription for 60 s, until a pull fails or it is asked
// to stop; then it unsubscribes within 5 s and ends. The subscription address the camera answers is
// used only when it is http or https, and is moved onto the configured host and port.
//
// Threads: start, stopAndWait, isRunning and the destructor on the worker thread; the rest on its
// own thread. It writes the camera's input bits (under the camera's lock) and settings.
class dvrONVIFEventThread : public dvrAbortChecker {
public:
    explicit dvrONVIFEventThread(dvrCamera_onvif* camera);
    ~dvrONVIFEventThread() override;
    dvrONVIFEventThread(dvrONVIFEventThread const&) = delete;
    dvrONVIFEventThread& operator=(dvrONVIFEventThread const&) = delete;

    void start();
    // Asks the thread to stop (a pull in progress ends at once) and joins it.
    void stopAndWait();
    // False once the thread body has returned.
    bool isRunning() const { return m_running.load(); }
    bool checkForAbort() override { return m_stop.load(); }

    // Creates the subscription; true when a usable address came back.
    bool subscribe();
    // Unsubscribes when subscribed, within the checker; true.
    bool unsubscribe(dvrAbortChecker* checker);

private:
    void run();
    void pullLoop();
    void apply(class onvifResponse const& reply, std::int64_t& lineDeadline);

    dvrCamera_onvif* const m_camera;
    dvr::UString m_address;        // own thread only; empty while not subscribed
    dvr::UString m_subscriptionId; // own thread only
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_running{false};
    dvr::SizedThread m_thread; // 2 MiB stack
};
