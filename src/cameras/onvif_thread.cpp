// The ONVIF camera's worker thread: discovery attempts with retries, the service passes over the
// request, dome and console queues, the event thread's lifetime, and PTZ as SOAP requests.
#include "cameras/onvif_thread.h"

#include "cameras/camera_onvif.h"
#include "cameras/onvif_event_thread.h"
#include "objects/setting_set.h"
#include "onvif/onvif_request.h"
#include "tools/steady_clock.h"

#include <wx/log.h>

#include <cmath>
#include <exception>
#include <locale>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using dvr::US;
using dvr::UString;

namespace {

UString onvifSlotSetting(char const* prefix, unsigned slot)
{
    return UString::fromASCII(prefix + std::to_string(slot));
}

} // namespace

dvrONVIFThread::dvrONVIFThread(dvrCamera_onvif* camera) : m_camera(camera)
{
}

dvrONVIFThread::~dvrONVIFThread()
{
    stopAndWait();
    std::lock_guard<std::recursive_mutex> const locker(m_queueLock);
    if (!m_requests.empty())
        wxLogDebug("[ONVIF] %lu commands left unsent.", static_cast<unsigned long>(m_requests.size()));
}

void dvrONVIFThread::start()
{
    if (!m_thread.joinable() && !m_thread.start([this] { run(); }))
        wxLogError("[ONVIF] The camera's worker thread could not be started.");
}

void dvrONVIFThread::stopAndWait()
{
    {
        std::lock_guard<std::mutex> const locker(m_wakeLock);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

bool dvrONVIFThread::pause(int ms)
{
    std::unique_lock<std::mutex> locker(m_wakeLock);
    m_wake.wait_for(locker, std::chrono::milliseconds(ms), [this] { return m_stop.load(); });
    return !m_stop.load();
}

void dvrONVIFThread::queueRequest(std::unique_ptr<onvifRequest> request, UString const& address)
{
    std::lock_guard<std::recursive_mutex> const locker(m_queueLock);
    m_requests.emplace_back(std::move(request), address);
}

void dvrONVIFThread::queueCommand(dvrCommand const& command)
{
    std::lock_guard<std::recursive_mutex> const locker(m_queueLock);
    m_consoleCommands.push_back(command);
}

void dvrONVIFThread::queueDomeCommand(dvrCommand const& command)
{
    std::lock_guard<std::recursive_mutex> const locker(m_queueLock);
    if (command.param[1] == US("ptz")) {
        m_pendingPtz = command;
        m_ptzDueMs = dvrSteadyClock::nowMs();
    } else {
        m_domeCommands.push_back(command);
    }
}

void dvrONVIFThread::run()
{
    try {
        std::int64_t lastAttemptEndMs = dvrSteadyClock::nowMs() - retryDelayMs;
        while (!m_stop) {
            if (!m_ready && dvrSteadyClock::nowMs() - lastAttemptEndMs < retryDelayMs) {
                pause(500);
            } else if (!m_ready) {
                m_ready = discover();
                lastAttemptEndMs = dvrSteadyClock::nowMs();
                continue;
            } else {
                servicePass();
            }
            checkStream();
            pause(10);
        }
    } catch (std::exception const& error) {
        wxLogError("[ONVIF] The worker thread of %s ended: %s", m_camera->getName().getWX(), error.what());
    }
    {
        std::lock_guard<std::recursive_mutex> const locker(m_queueLock);
        m_requests.clear();
    }
    disablePullPointSubscription();
}

bool dvrONVIFThread::discover()
{
    disablePullPointSubscription();
    m_camera->initializeOnvif();
    if (!m_camera->getOnvifDateTime(this) || m_stop || !m_camera->getOnvifCapabilities(this) || m_stop ||
        !m_camera->getOnvifProfiles(this) || m_stop || !m_camera->getOnvifRTSPUri(this) || m_stop)
        return false;
    m_camera->getOnvifEncoderOptionsForProfile(this);
    m_camera->getOnvifPTZConfiguration(this);
    m_camera->getOnvifIOConfiguration(this);
    m_camera->getOnvifAnalyticsConfiguration(this);
    refreshPresets();
    if (m_stop)
        return false;
    m_camera->onOnvifReady();
    m_lastIoEnabled.reset();
    m_streamingSeen = false;
    m_eventRestartDueMs = 0;
    return true;
}

void dvrONVIFThread::checkStream()
{
    bool const streaming = m_camera->getStatus().streamState.get() == 1;
    if (m_streamingSeen && !streaming)
        m_ready = false;
    else if (!m_streamingSeen)
        m_streamingSeen = streaming;
}

void dvrONVIFThread::servicePass()
{
    std::unique_ptr<onvifRequest> request;
    UString address;
    std::optional<dvrCommand> dome;
    std::optional<dvrCommand> console;
    std::optional<dvrCommand> repeat;
    {
        std::lock_guard<std::recursive_mutex> const locker(m_queueLock);
        if (!m_requests.empty()) {
            request = std::move(m_requests.front().first);
            address = m_requests.front().second;
            m_requests.pop_front();
        }
        if (!m_domeCommands.empty()) {
            dome = m_domeCommands.front();
            m_domeCommands.pop_front();
        }
        if (!m_consoleCommands.empty()) {
            console = m_consoleCommands.front();
            m_consoleCommands.pop_front();
        }
        std::int64_t const now = dvrSteadyClock::nowMs();
        if (m_pendingPtz && m_ptzDueMs <= now) {
            repeat = m_pendingPtz;
            bool const stopped =
                repeat->param[2] == US("0") && repeat->param[3] == US("0") && repeat->param[4] == US("0");
            if (m_camera->getSettingSet()->getI(US("repeatptzcommands")) == 0 || stopped)
                m_pendingPtz.reset();
            else
                m_ptzDueMs = now + ptzRepeatMs;
        }
    }
    if (request && request->isOk() && !m_camera->postToAddress(*request, address, this))
        wxLogDebug("[ONVIF] Request failed.");
    request.reset();
    bool const presetStored = dome && dome->param[1] == US("preset") && dome->param[2] == US("store");
    if (dome)
        doDomeCommand(*dome);
    if (repeat)
        doDomeCommand(*repeat);
    if (console)
        doHandleCommand(*console);
    if (presetStored)
        refreshPresets();

    std::int64_t const now = dvrSteadyClock::nowMs();
    if (m_eventThread && !m_eventThread->isRunning()) {
        disablePullPointSubscription();
        // The camera dropped the subscription or a pull failed: subscribe again after the retry delay
        // rather than going without events until someone switches them off and on.
        m_eventRestartDueMs = now + retryDelayMs;
    }
    bool const ioEnabled = m_camera->getSettingSet()->getB(US("io_enabled"));
    if (!m_lastIoEnabled || *m_lastIoEnabled != ioEnabled) {
        m_lastIoEnabled = ioEnabled;
        m_eventRestartDueMs = 0;
        if (ioEnabled && !m_eventThread)
            enablePullPointSubscription();
        else if (!ioEnabled && m_eventThread)
            disablePullPointSubscription();
    } else if (ioEnabled && !m_eventThread && m_eventRestartDueMs != 0 && now >= m_eventRestartDueMs) {
        m_eventRestartDueMs = 0;
        enablePullPointSubscription();
    }
    m_camera->onNotify();
}

void dvrONVIFThread::doHandleCommand(dvrCommand const& command)
{
    if (command.command == US("set") && command.isIdent(US("onvif_apply"))) {
        m_camera->setOnvifEncoderOptions(this);
        m_camera->updateOnvifEncoderSettings(this);
    }
}

bool dvrONVIFThread::enablePullPointSubscription()
{
    m_eventThread = std::make_unique<dvrONVIFEventThread>(m_camera);
    m_eventThread->start();
    return true;
}

bool dvrONVIFThread::disablePullPointSubscription()
{
    if (m_eventThread) {
        m_eventThread->stopAndWait();
        m_eventThread.reset();
    }
    return true;
}

UString dvrONVIFThread::velocityText(int speed)
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << static_cast<double>(speed) / 100.0;
    return UString::fromASCII(text.str());
}

double dvrONVIFThread::quickPanTarget(double x, double angle)
{
    double p = angle / 180.0 + x;
    if (p > 1)
        p -= 2;
    else if (p < -1)
        p += 2;
    return static_cast<double>(static_cast<int>(p * 100)) / 100.0;
}

bool dvrONVIFThread::postPtz(onvifRequest& request)
{
    m_camera->sign(request);
    return m_camera->postTo(request, "onvif_ptz", this);
}

void dvrONVIFThread::doDomeCommand(dvrCommand const& command)
{
    UString const& verb = command.param[1];
    if (verb == US("ptz")) {
        moveContinuously(command);
    } else if (verb == US("preset")) {
        if (command.param[2] == US("store") || command.param[2] == US("name"))
            storePreset(command);
        else if (command.param[2] == US("goto"))
            gotoPreset(command);
    } else if (verb == US("quickpan")) {
        quickPan(command);
    }
}

void dvrONVIFThread::moveContinuously(dvrCommand const& command)
{
    dvrSettingSet const& s = *m_camera->getSettingSet();
    UString const token = m_camera->mediaProfileToken();
    int const pan = onvif::leadingNumber(command.param[2]) * s.getI(US("domexspeed")) / 10;
    int const tilt = -onvif::leadingNumber(command.param[3]) * s.getI(US("domeyspeed")) / 10;
    int const zoom = onvif::leadingNumber(command.param[4]) * s.getI(US("domezspeed")) / 10;
    if (zoom == 0 && m_lastZoom != 0) {
        onvifRequest stop(onvifRequest::STOP_ZOOM);
        stop.setParameter(US("token"), token);
        postPtz(stop);
    }
    if (pan == 0 && tilt == 0 && (m_lastPan != 0 || m_lastTilt != 0)) {
        onvifRequest stop(onvifRequest::STOP_PAN_TILT);
        stop.setParameter(US("token"), token);
        postPtz(stop);
    }
    if (s.getI(US("separatezoom")) != 0) {
        onvifRequest panTilt(onvifRequest::CONTINUOUS_MOVE_PAN_TILT);
        panTilt.setParameter(US("token"), token);
        panTilt.setParameter(US("pan"), velocityText(pan));
        panTilt.setParameter(US("tilt"), velocityText(tilt));
        postPtz(panTilt);
        onvifRequest zooming(onvifRequest::CONTINUOUS_MOVE_ZOOM);
        zooming.setParameter(US("token"), token);
        zooming.setParameter(US("zoom"), velocityText(zoom));
        postPtz(zooming);
    } else {
        onvifRequest move(onvifRequest::CONTINUOUS_MOVE);
        move.setParameter(US("token"), token);
        move.setParameter(US("pan"), velocityText(pan));
        move.setParameter(US("tilt"), velocityText(tilt));
        move.setParameter(US("zoom"), velocityText(zoom));
        postPtz(move);
    }
    m_lastPan = pan;
    m_lastTilt = tilt;
    m_lastZoom = zoom;
}

void dvrONVIFThread::storePreset(dvrCommand const& command)
{
    int const slot = onvif::leadingNumber(command.param[3]);
    std::optional<UString> const token = slot > 0 ? m_camera->getPresetToken(unsigned(slot)) : std::nullopt;
    bool const isNew = !token || token->empty();
    onvifRequest request(isNew ? onvifRequest::SET_PRESET : onvifRequest::SET_PRESET_WITH_TOKEN);
    if (!isNew)
        request.setParameter(US("presettoken"), *token);
    request.setParameter(US("token"), m_camera->mediaProfileToken());
    request.setParameter(US("presetname"), command.param[4]);
    if (!postPtz(request) || !isNew || slot < 1 || slot > int(dvrCamera_onvif::maxPresets))
        return;
    UString const stored = request.getResponse().getStringValue(US("Body/SetPresetResponse/PresetToken"));
    if (!stored.empty())
        m_camera->getSettingSet()->setS(onvifSlotSetting("onvifpresettoken", unsigned(slot)), stored);
}

void dvrONVIFThread::gotoPreset(dvrCommand const& command)
{
    int const slot = onvif::leadingNumber(command.param[3]);
    std::optional<UString> const token = slot > 0 ? m_camera->getPresetToken(unsigned(slot)) : std::nullopt;
    if (!token)
        return;
    onvifRequest request(onvifRequest::GOTO_PRESET);
    request.setParameter(US("token"), m_camera->mediaProfileToken());
    request.setParameter(US("presettoken"), *token);
    postPtz(request);
}

void dvrONVIFThread::quickPan(dvrCommand const& command)
{
    onvifRequest status(onvifRequest::GET_PTZ_STATUS);
    status.setParameter(US("token"), m_camera->mediaProfileToken());
    if (!postPtz(status))
        return;
    UString const position = US("Body/GetStatusResponse/PTZStatus/Position/PanTilt/");
    UString const yText = status.getResponse().getAttribute(position, US("y"));
    std::istringstream xIn(status.getResponse().getAttribute(position, US("x")).getUTF8());
    std::istringstream yIn(yText.getUTF8());
    xIn.imbue(std::locale::classic());
    yIn.imbue(std::locale::classic());
    double x = 0;
    double y = 0;
    if (!(xIn >> x) || !(yIn >> y))
        return;
    double angle = m_camera->getSettingSet()->getI(US("quickpanangle"));
    if (command.param[2] == US("left"))
        angle = -angle;
    int const target = static_cast<int>(std::lround(quickPanTarget(x, angle) * 100));
    onvifRequest move(onvifRequest::ABSOLUTE_MOVE);
    move.setParameter(US("token"), m_camera->mediaProfileToken());
    move.setParameter(US("pan"), velocityText(target));
    move.setParameter(US("tilt"), yText);
    move.setParameter(US("zoom"), US("0"));
    postPtz(move);
}

void dvrONVIFThread::refreshPresets()
{
    onvifRequest request(onvifRequest::GET_PRESETS);
    request.setParameter(US("token"), m_camera->mediaProfileToken());
    if (!postPtz(request))
        return;
    onvifResponse const& reply = request.getResponse();
    UString const list = US("Body/GetPresetsResponse");
    struct Preset {
        UString name;
        UString token;
    };
    std::vector<Preset> presets;
    // The reply is the camera's: at most a bounded number of presets is laid out.
    unsigned const count = std::min(reply.getChildCount(list), 4096u);
    for (unsigned i = 0; i < count; ++i)
        presets.push_back({reply.getStringValueOfNthChild(list, i, US("Name")),
                           reply.getAttributeofNthChild(list, i, UString(), US("token"))});

    dvrSettingSet& s = *m_camera->getSettingSet();
    std::vector<UString> slotTokens(dvrCamera_onvif::maxPresets + 1);
    for (unsigned slot = 1; slot <= dvrCamera_onvif::maxPresets; ++slot)
        slotTokens[slot] = s.getS(onvifSlotSetting("onvifpresettoken", slot));
    std::set<unsigned> free;
    for (unsigned slot = 1; slot <= dvrCamera_onvif::maxPresets; ++slot)
        free.insert(slot);
    std::map<UString, unsigned> remembered;
    for (Preset const& preset : presets)
        for (unsigned slot = 1; slot <= dvrCamera_onvif::maxPresets; ++slot)
            if (slotTokens[slot] == preset.token) {
                remembered[preset.token] = slot;
                free.erase(slot);
            }
    std::map<unsigned, UString> layout;
    for (Preset const& preset : presets) {
        unsigned slot = 0;
        if (auto const found = remembered.find(preset.token); found != remembered.end()) {
            slot = found->second;
        } else if (!free.empty()) {
            slot = *free.begin();
            free.erase(free.begin());
        } else {
            slot = dvrCamera_onvif::maxPresets;
            while (m_camera->getPresetToken(slot))
                ++slot;
        }
        if (slot < 1 || slot > dvrCamera_onvif::maxPresets)
            continue;
        s.setS(onvifSlotSetting("domepresetname", slot), preset.name);
        s.setS(onvifSlotSetting("onvifpresettoken", slot), preset.token);
        layout[slot] = preset.token;
    }
    // Every slot left free is emptied: those of presets the camera no longer lists, and names left
    // in a slot without a token.
    for (unsigned slot = 1; slot <= dvrCamera_onvif::maxPresets; ++slot) {
        if (layout.count(slot) != 0 ||
            (slotTokens[slot].empty() && s.getS(onvifSlotSetting("domepresetname", slot)).empty()))
            continue;
        s.setS(onvifSlotSetting("onvifpresettoken", slot), UString());
        s.setS(onvifSlotSetting("domepresetname", slot), UString());
    }
    m_camera->replacePresetTokens(std::move(layout));
}
