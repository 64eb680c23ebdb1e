// The capture decision of devices and cameras, their broken reasons and the process-wide stop.
#include "devices/capturing_device.h"

#include "devices/camera.h"
#include "devices/device.h"
#include "devices/type_registry.h"
#include "objects/setting_set.h"

#include <set>

namespace dvr {

namespace {

// Made on first use and never destroyed: handles may go, and objects may disconnect from its signal,
// after static destruction began.
RequestHandler<DummyRequestParameter>& globalStopRequests()
{
    static auto* const s_requests = new RequestHandler<DummyRequestParameter>;
    return *s_requests;
}

} // namespace

CapturingDevice::CapturingDevice() : dvrObject(nullptr)
{
    m_stopCaptureRequestHandler.changed.connect(m_refreshSlot);
    m_captureRequestHandler.changed.connect(m_refreshSlot);
    globalStopRequests().changed.connect(m_refreshSlot);
    m_notInitializedRequest = m_brokenRequestHandler.request(nullptr);
    // Connected after the first reason, so construction does not write "brokeninfo".
    m_brokenRequestHandler.changed.connect(m_brokenSlot);
}

CapturingDevice::~CapturingDevice()
{
    m_refreshSlot.disconnectAll(WaitMode::Wait);
    m_brokenSlot.disconnectAll(WaitMode::Wait);
}

RequestHandle CapturingDevice::requestCapture()
{
    return m_captureRequestHandler.request(nullptr);
}

RequestHandle CapturingDevice::requestCaptureStop()
{
    return m_stopCaptureRequestHandler.request(nullptr);
}

RequestHandle CapturingDevice::requestGlobalCaptureStop()
{
    return globalStopRequests().request(nullptr);
}

unsigned CapturingDevice::globalCaptureHolds()
{
    return globalStopRequests().size();
}

bool CapturingDevice::init()
{
    if (!doInit())
        return false;
    m_notInitializedRequest.reset();
    m_initState = InitState::Initialized;
    refreshCapturing();
    return true;
}

void CapturingDevice::deinit()
{
    m_initState = InitState::Deinitialized;
    m_notInitializedRequest = m_brokenRequestHandler.request(nullptr);
    refreshCapturing();
    deinitialise();
}

bool CapturingDevice::isBroken() const
{
    return !m_brokenRequestHandler.empty();
}

PeripheralFactory<dvrDevice> const* CapturingDevice::getDeviceType() const
{
    // A network camera is its own device; any other camera answers for the device it sits on.
    if (auto const* const camera = dynamic_cast<dvrCamera const*>(this)) {
        dvrDevice const* const device = camera->getDevice();
        if (device == nullptr)
            return nullptr;
        if (static_cast<CapturingDevice const*>(device) != this)
            return device->getDeviceType();
    }
    return ::getDeviceType(getType());
}

void CapturingDevice::addBrokenInfoSetting()
{
    dvrSettingSet& settings = *getSettingSet();
    settings.add(US("brokeninfo"), UString(), UString(), {DVR_LABEL, DVR_VALUE_STRING},
                 DVR_SETTING_ERROR | DVR_SETTING_NOSAVE);
    settings.setDepend(US("brokeninfo"), US("brokeninfo"));
}

bool CapturingDevice::refreshCapturing()
{
    // Each count under its own handler's lock, one after the other: every change of a request set is
    // followed by another decision on the changing thread, so the last decision matches.
    if (m_initState.load() != InitState::Initialized)
        return setCapturing(false);
    if (!m_stopCaptureRequestHandler.empty())
        return setCapturing(false);
    if (!globalStopRequests().empty())
        return setCapturing(false);
    return setCapturing(!m_captureRequestHandler.empty());
}

bool CapturingDevice::setCapturing(bool on)
{
    dvrRecursiveCriticalSectionLocker const locker(m_capturingCritSect);
    if (on == m_capturing.load())
        return true;
    // The flag changes before the derived call, so a decision re-entered from inside it calls nothing.
    m_capturing = on;
    if (on) {
        bool const started = startCapture();
        m_capturing = started;
        return started;
    }
    stopCapture();
    return true;
}

void CapturingDevice::handleBrokenSignal()
{
    std::set<UString> texts;
    m_brokenRequestHandler.for_each([&texts](UString const* text) {
        if (text != nullptr)
            texts.insert(*text);
    });
    UString joined;
    for (UString const& text : texts) {
        if (!joined.empty())
            joined += US("\n");
        joined += text;
    }
    dvrSettingSet& settings = *getSettingSet();
    if (settings.has(US("brokeninfo")))
        settings.setS(US("brokeninfo"), joined);
}

} // namespace dvr
