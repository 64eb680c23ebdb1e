// dvrONVIFThread: the worker thread of one ONVIF camera, which carries out every SOAP exchange with
// it away from the capture path.
#pragma once

#include "runtime/sized_thread.h"
#include "text/ustring.h"
#include "tools/abort_checker.h"
#include "tools/command.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

class dvrCamera_onvif;
class dvrONVIFEventThread;
class onvifRequest;

// One per capturing ONVIF camera, made by its startCapture and joined by its stopCapture. The thread
// runs discovery attempts (clock, capabilities, profiles, stream address, encoder options, PTZ,
// relays, analytics, presets), at least 5 s apart, until one succeeds; then a service pass about
// every 10 ms posts one queued request, runs one dome command, the due repetition of the newest
// "ptz" command (every 5 s while "repeatptzcommands" is on and the move is not all "0") and one
// console command, and keeps the pull-point event thread running while "io_enabled" is on (an event
// thread that ended after a failed pull is made again 5 s later). A stream that delivered pictures
// and then stopped makes it run the discovery again.
//
// Every post uses the thread as abort checker, so stopAndWait interrupts a running exchange.
// Threads: the queue calls on any thread, under the queue lock (which is taken after the camera's
// lock and never held while posting); everything else on the worker thread. Times in ms of the
// replaceable steady clock.
class dvrONVIFThread : public dvrAbortChecker {
public:
    static constexpr std::int64_t retryDelayMs = 5000;
    static constexpr std::int64_t ptzRepeatMs = 5000;

    explicit dvrONVIFThread(dvrCamera_onvif* camera);
    // Stops and joins the thread; queued requests are dropped unsent.
    ~dvrONVIFThread() override;
    dvrONVIFThread(dvrONVIFThread const&) = delete;
    dvrONVIFThread& operator=(dvrONVIFThread const&) = delete;

    void start();
    void stopAndWait();
    bool checkForAbort() override { return m_stop.load(); }

    void queueRequest(std::unique_ptr<onvifRequest> request, dvr::UString const& address);
    void queueCommand(dvrCommand const& command);
    // A "ptz" command replaces the pending move and is due at once; others queue in order.
    void queueDomeCommand(dvrCommand const& command);

    // Worker thread: "onvif_apply" writes the encoder settings and reads them back.
    void doHandleCommand(dvrCommand const& command);
    // Worker thread: one dome command as PTZ requests.
    void doDomeCommand(dvrCommand const& command);
    // Worker thread: the camera's presets laid out on the numbered slots.
    void refreshPresets();
    bool enablePullPointSubscription();
    bool disablePullPointSubscription();

    // The velocity text of a scaled speed: speed / 100 in the classic locale, shortest form.
    static dvr::UString velocityText(int speed);
    // The quick-pan target: angle / 180 + x wrapped into -1..1, truncated to hundredths.
    static double quickPanTarget(double x, double angle);

private:
    void run();
    bool discover();
    void servicePass();
    void checkStream();
    // Waits up to ms, ending early on a stop request; false when asked to stop.
    bool pause(int ms);
    void moveContinuously(dvrCommand const& command);
    void storePreset(dvrCommand const& command);
    void gotoPreset(dvrCommand const& command);
    void quickPan(dvrCommand const& command);
    // A PTZ request of the camera's media profile, signed and posted to "onvif_ptz".
    bool postPtz(onvifRequest& request);

    dvrCamera_onvif* const m_camera;
    std::atomic<bool> m_stop{false};
    std::mutex m_wakeLock;
    std::condition_variable m_wake;

    std::recursive_mutex m_queueLock;
    std::deque<std::pair<std::unique_ptr<onvifRequest>, dvr::UString>> m_requests; // guarded by m_queueLock
    std::deque<dvrCommand> m_domeCommands;                                         // guarded by m_queueLock
    std::deque<dvrCommand> m_consoleCommands;                                      // guarded by m_queueLock
    std::optional<dvrCommand> m_pendingPtz;                                        // guarded by m_queueLock
    std::int64_t m_ptzDueMs = 0;                                                   // guarded by m_queueLock

    // Worker thread only.
    std::unique_ptr<dvrONVIFEventThread> m_eventThread;
    std::int64_t m_eventRestartDueMs = 0; // 0: none
    bool m_ready = false;
    bool m_streamingSeen = false;
    std::optional<bool> m_lastIoEnabled;
    int m_lastPan = 0;
    int m_lastTilt = 0;
    int m_lastZoom = 0;

    dvr::SizedThread m_thread; // 2 MiB stack
};
