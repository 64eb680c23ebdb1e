// The capture loop of an RTP camera: one step per frame its receive thread hands over.
#include "cameras/rtp_capture_thread.h"

#include "cameras/camera_rtp.h"
#include "devices/camera_recording.h"
#include "devices/camera_settings.h"
#include "objects/setting_set.h"
#include "runtime/login_state.h"
#include "runtime/service.h"
#include "runtime/thread_name.h"

#include <wx/log.h>

#include <exception>

// Drains the camera on each wake-up: captureImage is called until it returns 2, and each other
// result goes through processImage with one dvrFrameProcessing that lives as long as the loop.
// wakeUp and endAndWait reach the loop through two flags under m_lock. A wait lasts at most 1000
// ms, so the receiving timeout is checked even when no packet comes.
dvrRTPCaptureThread::dvrRTPCaptureThread(dvrCamera_RTP& camera) : m_camera(camera), m_thread([this] { run(); }) {}

dvrRTPCaptureThread::~dvrRTPCaptureThread()
{
    // The thread uses m_lock and m_wake, which are destroyed after this body, so it must be joined
    // here; after an earlier endAndWait the join is skipped.
    endAndWait();
}

void dvrRTPCaptureThread::wakeUp()
{
    {
        std::lock_guard<std::mutex> const locker(m_lock);
        // Set under the lock so that a wake-up between the loop's test and its sleep is not lost.
        m_woken = true;
    }
    m_wake.notify_one();
}

void dvrRTPCaptureThread::endAndWait()
{
    {
        std::lock_guard<std::mutex> const locker(m_lock);
        m_stop = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

bool dvrRTPCaptureThread::checkForAbort()
{
    std::lock_guard<std::mutex> const locker(m_lock);
    return m_stop;
}

void dvrRTPCaptureThread::run()
{
    SetThreadName("rtp capture");
    dvr::LoginState::current().forceAdminMode = true;
    dvrFrameProcessing state;
    auto lastFrame = std::chrono::steady_clock::now();
    bool receiving = false;
    try {
        for (;;) {
            {
                std::unique_lock<std::mutex> locker(m_lock);
                m_wake.wait_for(locker, std::chrono::milliseconds(1000), [this] { return m_woken || m_stop; });
                if (m_stop)
                    return;
                // Cleared before draining: a wake-up during captureImage sets it again and causes
                // another pass.
                m_woken = false;
            }
            // Every frame waiting is taken before the thread sleeps again.
            while (m_camera.captureImage() != 2) {
                lastFrame = std::chrono::steady_clock::now();
                if (!receiving) {
                    receiving = true;
                    m_camera.setLiveI(dvr::US("receiving_images"), 1);
                }
                dvrSettingSet const* const globals = dvr::service<dvr::CameraSettings>().globalSettings();
                if (!processImage(&m_camera, state, this, globals) || checkForAbort())
                    return;
            }
            int const timeout = m_camera.getSettingSet()->getI(dvr::US("receiving_images_timeout"));
            // Testing receiving first keeps the 0 from being written again on every later pass.
            if (receiving && std::chrono::steady_clock::now() - lastFrame > std::chrono::seconds(timeout)) {
                receiving = false;
                m_camera.setLiveI(dvr::US("receiving_images"), 0);
            }
        }
    } catch (std::exception const& error) {
        // An exception that left the thread function would end the whole program.
        wxLogError("[RTSP] The capture thread of %s ended: %s", m_camera.getName().getWX(), error.what());
    }
}
