// The constant-rate capture thread of the stream cameras.
#include "cameras/capture_step_thread.h"

#include "devices/camera.h"
#include "devices/camera_settings.h"
#include "objects/setting_set.h"
#include "runtime/login_state.h"
#include "runtime/service.h"

#include <wx/log.h>

#include <algorithm>
#include <chrono>
#include <exception>

namespace {

using dvr::US;

// Answers the thread's own stop flag.
class StopFlagChecker : public dvrAbortChecker {
public:
    explicit StopFlagChecker(std::atomic<bool> const& stop) : m_stop(stop) {}
    bool checkForAbort() override { return m_stop.load(); }

private:
    std::atomic<bool> const& m_stop;
};

} // namespace

dvrCaptureStepThread::dvrCaptureStepThread(dvrCamera& camera, std::function<int()> step,
                                           std::function<int()> framesPerSecond)
    : m_camera(camera), m_step(std::move(step)), m_framesPerSecond(std::move(framesPerSecond)),
      m_thread([this] { run(); })
{
}

dvrCaptureStepThread::~dvrCaptureStepThread()
{
    endAndWait();
}

void dvrCaptureStepThread::endAndWait()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

void dvrCaptureStepThread::run()
{
    dvr::LoginState::SystemScope const system;
    auto next = std::chrono::steady_clock::now();
    while (!m_stop) {
        int const rate = m_framesPerSecond();
        next += rate > 0 ? std::chrono::microseconds(1'000'000 / rate) : std::chrono::microseconds(5'000);
        auto const now = std::chrono::steady_clock::now();
        if (next > now)
            std::this_thread::sleep_for(
                std::min<std::chrono::steady_clock::duration>(next - now, std::chrono::seconds(1)));
        else
            next = now;
        if (m_stop)
            break;
        try {
            processStep();
        } catch (std::exception const& error) {
            wxLogError("Camera %s: capture step failed: %s", m_camera.getName().getWX(), error.what());
        } catch (...) {
            wxLogError("Camera %s: capture step failed", m_camera.getName().getWX());
        }
    }
}

void dvrCaptureStepThread::processStep()
{
    dvrSettingSet& settings = *m_camera.getSettingSet();
    int const result = m_step();
    if (result == 2 || (result == 0 && !m_camera.getImage().isOk())) {
        int const timeout = settings.getI(US("receiving_images_timeout"));
        if (m_processing.lastTime.secs() + std::int64_t{timeout} < dvrTime::now().secs())
            m_camera.setLiveI(US("receiving_images"), 0);
        return;
    }
    m_camera.setLiveI(US("receiving_images"), 1);
    StopFlagChecker abort(m_stop);
    if (!processImage(&m_camera, m_processing, &abort, dvr::service<dvr::CameraSettings>().globalSettings()))
        m_stop = true;
}
