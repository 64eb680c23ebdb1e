// The ONVIF camera: its settings and service templates, capture start and stop with its worker
// thread, the wait for the discovered stream address, commands, setting reactions, dome commands,
// digital I/O and the camera's own motion detection.
#include "cameras/camera_onvif.h"

#include "cameras/onvif_thread.h"
#include "devices/type_registry.h"
#include "image/motion_buffer.h"
#include "objects/core_services.h"
#include "objects/setting.h"
#include "objects/setting_set.h"
#include "onvif/onvif_request.h"
#include "tools/abort_checker.h"
#include "tools/command.h"
#include "users/passwords.h"

#include <wx/intl.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

using dvr::US;
using dvr::UString;

namespace {

UString onvifCameraText(char const* text)
{
    return UString::fromWX(wxGetTranslation(text));
}

dvrSetting::Type const kOnvifChoiceText{DVR_CHOICE, DVR_VALUE_STRING};
dvrSetting::Type const kOnvifChoiceInt{DVR_CHOICE, DVR_VALUE_INT};
dvrSetting::Type const kOnvifCheckbox{DVR_CHECKBOX, DVR_VALUE_INT};
dvrSetting::Type const kOnvifSlider{DVR_SLIDER, DVR_VALUE_INT};
dvrSetting::Type const kOnvifNumber{DVR_NUMBER, DVR_VALUE_INT};
dvrSetting::Type const kOnvifButton{DVR_BUTTON, DVR_VALUE_INT};
dvrSetting::Type const kOnvifText{DVR_TEXT, DVR_VALUE_STRING};
dvrSetting::Type const kOnvifHiddenInt{DVR_HIDDEN, DVR_VALUE_INT};

UString const kOnvifStreamingGroup = US("grp_onvifstreamingopts");
UString const kOnvifEventsGroup = US("grp_cameraevents");

} // namespace

dvrCamera_onvif::dvrCamera_onvif() : dvrObject(nullptr), dvrCamera_RTP(nullptr), dvrURLTemplate(), dvrCamera_RTSP()
{
    declareSettings();
    getSettingSet()->addObserver(this, DVR_NOTIFY_SETTING_CHANGE);
}

dvrCamera_onvif::~dvrCamera_onvif()
{
    deinit();
    getSettingSet()->removeObserver(this, DVR_NOTIFY_SETTING_CHANGE);
}

void dvrCamera_onvif::declareSettings()
{
    dvrSettingSet& s = *getSettingSet();
    UString const none;
    s.setVisible(US("rtsp_path"), false);
    s.setFlag(US("rtsp_port"), DVR_SETTING_READONLY, 1);
    s.setVisible(US("port"), true);
    s.setVisible(US("rtsp_setup_path"), false);

    s.addAfter(US("port"), US("onvif_token"), onvifCameraText("ONVIF profile"),
               onvifCameraText(
                   "The stream requested from the camera. Cameras can offer multiple streams with different quality "
                   "and bandwidth requirements. Reconnect after changing the stream."),
               kOnvifChoiceText);
    s.addAfter(US("onvif_token"), US("nostream"), onvifCameraText("Do not receive video stream"), none, kOnvifCheckbox,
               DVR_SETTING_HIDDEN);
    s.setIn(US("nostream"), 0);
    s.addHidden(US("onvif_encodingtoken"), DVR_VALUE_STRING, DVR_SETTING_NOSAVE);
    s.addHidden(US("onvif_analyticstoken"), DVR_VALUE_STRING, DVR_SETTING_NOSAVE);

    s.addToGroup(kOnvifStreamingGroup, US("onvif_codecs_resolutions"), onvifCameraText("Codec and resolution"), none,
                 kOnvifChoiceText, DVR_SETTING_NOSAVE);
    s.addToGroup(
        kOnvifStreamingGroup, US("onvif_encodinginterval"), onvifCameraText("Skip frames"),
        onvifCameraText("At value 1 all the captured images are sent to the recorder.\nAt value 2 every other frame is "
                        "sent to recorder and the rest are skipped.\nAt value 3 every third frame is sent to recorder "
                        "and the rest are skipped."),
        kOnvifSlider, {1, 100}, DVR_SETTING_NOSAVE | DVR_SETTING_ADVANCED);
    s.addToGroup(
        kOnvifStreamingGroup, US("onvif_quality"), onvifCameraText("Quality"),
        onvifCameraText("Sets the compression quality of the images. A lower quality stream consumes less network "
                        "bandwidth."),
        kOnvifSlider, {0, 100}, DVR_SETTING_NOSAVE);
    s.addToGroup(kOnvifStreamingGroup, US("onvif_framerate"), onvifCameraText("Frame rate (fps)"), none, kOnvifSlider,
                 {0, 25}, DVR_SETTING_NOSAVE);
    s.addToGroup(kOnvifStreamingGroup, US("onvif_bitratelimit"), onvifCameraText("Bitrate limit (kbps)"), none,
                 kOnvifNumber, {0, 10000}, DVR_SETTING_NOSAVE | DVR_SETTING_ADVANCED);
    s.addToGroup(
        kOnvifStreamingGroup, US("onvif_govlength"), onvifCameraText("Keyframe rate"),
        onvifCameraText("The number of frames in an image group. This includes a keyframe and all the following frames "
                        "before the next keyframe. This setting only affects MPEG-4 and H.264."),
        kOnvifSlider, {0, 100}, DVR_SETTING_NOSAVE | DVR_SETTING_ADVANCED);
    UString profileTip = onvifCameraText("%s: Basic H.264 encoding. %s: Better image quality.");
    for (char const* name : {"Baseline", "Main & High"}) {
        std::string text = profileTip.getUTF8();
        std::size_t const at = text.find("%s");
        if (at != std::string::npos)
            text.replace(at, 2, name);
        profileTip = UString::fromUTF8(text);
    }
    s.addToGroup(kOnvifStreamingGroup, US("onvif_h264profile"), onvifCameraText("H.264 Profile"), profileTip,
                 kOnvifChoiceText, DVR_SETTING_NOSAVE | DVR_SETTING_ADVANCED);
    s.addToGroup(kOnvifStreamingGroup, US("onvif_apply"), onvifCameraText("Apply changes"), none, kOnvifButton,
                 DVR_SETTING_NOSAVE);
    for (char const* name :
         {"onvif_session_timeout", "onvif_multicast_type", "onvif_multicast_addr", "onvif_multicast_port",
          "onvif_multicast_ttl", "onvif_multicast_autostart", "onvif_usecount"})
        s.addHidden(UString::fromASCII(name), DVR_VALUE_STRING, DVR_SETTING_NOSAVE);

    s.addToGroup(kOnvifEventsGroup, US("defstate"), onvifCameraText("Set state of outputs once connected"), none,
                 kOnvifChoiceInt);
    s.addOption(US("defstate"), onvifCameraText("Normally Open (NO)"), 0);
    s.addOption(US("defstate"), onvifCameraText("Normally Closed (NC)"), 1);
    s.addToGroup(kOnvifEventsGroup, US("io_enabled"), onvifCameraText("Receive events from this camera"),
                 none, kOnvifCheckbox);
    s.addToGroup(kOnvifEventsGroup, US("onvif_event_status"), onvifCameraText("ONVIF event reception status"), none,
                 kOnvifText, DVR_SETTING_READONLY | DVR_SETTING_NOSAVE);
    s.setDepend(US("onvif_event_status"), US("io_enabled"));
    s.setIn(US("io_enabled"), 1);
    s.addToGroup(kOnvifEventsGroup, US("onvif_cellmotiondetector_status"),
                 onvifCameraText("ONVIF motion detection support"), none, kOnvifText,
                 DVR_SETTING_READONLY | DVR_SETTING_NOSAVE);
    s.addToGroup(kOnvifEventsGroup, US("onvif_linedetector_status"), onvifCameraText("ONVIF line detection support"),
                 none, kOnvifText, DVR_SETTING_READONLY | DVR_SETTING_NOSAVE);
    s.addToGroup(kOnvifEventsGroup, US("onvif_fielddetector_status"), onvifCameraText("ONVIF field detection support"),
                 none, kOnvifText, DVR_SETTING_READONLY | DVR_SETTING_NOSAVE);
    s.addToGroup(kOnvifEventsGroup, US("onvif_tamperdetector_status"),
                 onvifCameraText("ONVIF tamper detection support"), none, kOnvifText,
                 DVR_SETTING_READONLY | DVR_SETTING_NOSAVE);
    s.addToGroup(kOnvifEventsGroup, US("onvif_cellmotiondetector_detected"), onvifCameraText("ONVIF motion detection"),
                 none, kOnvifHiddenInt, DVR_SETTING_READONLY | DVR_SETTING_NOSAVE);
    s.addToGroup(kOnvifEventsGroup, US("onvif_linedetector_detected"), onvifCameraText("ONVIF line detection"), none,
                 kOnvifHiddenInt, DVR_SETTING_READONLY | DVR_SETTING_NOSAVE);
    s.addToGroup(kOnvifEventsGroup, US("onvif_fielddetector_detected"), onvifCameraText("ONVIF field detection"), none,
                 kOnvifHiddenInt, DVR_SETTING_READONLY | DVR_SETTING_NOSAVE);
    s.addToGroup(kOnvifEventsGroup, US("onvif_tamperdetector_detected"), onvifCameraText("ONVIF tamper detection"),
                 none, kOnvifHiddenInt, DVR_SETTING_READONLY | DVR_SETTING_NOSAVE);

    addServiceTemplates();
    for (unsigned slot = 1; slot <= maxPresets; ++slot)
        s.addHidden(UString::fromASCII("onvifpresettoken" + std::to_string(slot)), DVR_VALUE_STRING,
                    DVR_SETTING_NOSAVE);

    s.addToGroup(
        US("grp_2nd_connection"), US("onvif_2nd_token"), onvifCameraText("ONVIF profile"),
        onvifCameraText("Cameras can offer multiple profiles with different quality and bandwidth requirements. Please "
                        "reconnect after changing the profile."),
        kOnvifChoiceText);
    s.setDepend(US("onvif_2nd_token"), US("enable_2nd_stream"));
    s.addToGroup(US("grp_workarounds"), US("separatezoom"), onvifCameraText("Separate zoom command"), none,
                 kOnvifCheckbox);
    s.addHidden(US("repeatptzcommands"), DVR_VALUE_INT);
    s.setIn(US("repeatptzcommands"), 1);
    s.addToGroup(US("grp_motiondetection"), US("onvif_cellmotiondetection"),
                 onvifCameraText("Use ONVIF motion detection."), none, kOnvifCheckbox);
    s.setDepend(US("onvif_cellmotiondetection"), US("io_enabled"));
}

void dvrCamera_onvif::addServiceTemplates()
{
    // The service base names host and port only: the login goes to the HTTP client's options and the
    // WS-Security token, never into a URL that is sent or logged.
    addTemplate(US("onvif"), US("http://[host]:[port]/onvif"), {}, {});
    for (char const* name :
         {"onvif_deviceservice", "onvif_media", "onvif_imaging", "onvif_events", "onvif_analytics", "onvif_ptz"})
        addTemplate(UString::fromASCII(name), US("[#onvif]/device_service"), {}, {});
}

UString dvrCamera_onvif::getType() const
{
    return US("onvif");
}

bool dvrCamera_onvif::startCapture()
{
    if (getSettingSet()->getI(US("nostream")) != 1 && !dvrCamera_RTSP::startCapture())
        return false;
    auto worker = std::make_unique<dvrONVIFThread>(this);
    dvrONVIFThread& started = *worker;
    {
        std::lock_guard<std::recursive_mutex> const locker(m_onvifLock);
        m_worker = std::move(worker);
    }
    started.start();
    return true;
}

void dvrCamera_onvif::stopCapture()
{
    std::unique_ptr<dvrONVIFThread> worker;
    {
        std::lock_guard<std::recursive_mutex> const locker(m_onvifLock);
        worker = std::move(m_worker);
    }
    if (worker)
        worker->stopAndWait();
    worker.reset();
    m_onvifReady = false;
    dvrCamera_RTSP::stopCapture();
}

wxString dvrCamera_onvif::doGetRTSPURI(dvrAbortChecker* checker)
{
    for (;;) {
        if (checker != nullptr && checker->checkForAbort())
            return m_onvifReady ? dvrCamera_RTSP::doGetRTSPURI(checker) : wxString();
        if (m_onvifReady)
            return dvrCamera_RTSP::doGetRTSPURI(checker);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void dvrCamera_onvif::takePresetTokenSetting(dvrCommand const& command)
{
    std::string const ident = command.param[2].getUTF8();
    std::string const prefix = "onvifpresettoken";
    if (ident.rfind(prefix, 0) != 0 || ident.size() == prefix.size())
        return;
    std::string const digits = ident.substr(prefix.size());
    if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9)
        return;
    unsigned const slot = static_cast<unsigned>(std::stoul(digits));
    bool const empty = command.param[4].empty();
    {
        std::lock_guard<std::recursive_mutex> const locker(m_onvifLock);
        if (empty)
            m_presetTokens.erase(slot);
        else
            m_presetTokens[slot] = command.param[4];
    }
    getSettingSet()->setFlag(command.param[2], DVR_SETTING_NOSAVE, empty ? 1 : 0);
}

void dvrCamera_onvif::handleCommand(dvrCommand const& command)
{
    takePresetTokenSetting(command);
    if (command.isIdent(US("onvif_apply"))) {
        std::lock_guard<std::recursive_mutex> const locker(m_onvifLock);
        if (m_worker)
            m_worker->queueCommand(command);
    }
    if (command.isIdent(US("nostream"))) {
        dvr::RequestHandle const stop = requestCaptureStop();
    }
    dvrCamera_RTSP::handleCommand(command);
}

std::optional<OnvifEncoderSettings> dvrCamera_onvif::encoderFor(UString const& codecWord, bool) const
{
    std::lock_guard<std::recursive_mutex> const locker(m_onvifLock);
    if (codecWord == US("JPEG"))
        return m_jpegEncoder;
    if (codecWord == US("MPEG4"))
        return m_mpeg4Encoder;
    if (codecWord == US("H264"))
        return m_h264Encoder;
    return std::nullopt;
}

void dvrCamera_onvif::receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data)
{
    auto const* const change =
        flag == DVR_NOTIFY_SETTING_CHANGE ? dynamic_cast<dvrChangedSetting const*>(data) : nullptr;
    if (change != nullptr && notifier == getSettingSet()) {
        dvrSettingSet& s = *getSettingSet();
        UString const& name = change->getName();
        if (name == US("onvif_token") || name == US("onvif_2nd_token")) {
            UString const token = s.getS(name);
            for (OnvifProfile const& profile : profilesCopy()) {
                if (profile.profileToken != token)
                    continue;
                if (name == US("onvif_token")) {
                    s.setSn(US("onvif_encodingtoken"), profile.encoderToken);
                } else {
                    s.setS(US("rtsp_2nd_path"), profile.streamPath);
                    s.setI(US("rtsp_2nd_port"), profile.streamPort);
                }
            }
        } else if (name == US("onvif_codecs_resolutions")) {
            std::string const value = s.getS(name).getUTF8();
            if (std::optional<OnvifEncoderSettings> const record =
                    encoderFor(UString::fromUTF8(value.substr(0, value.find(' '))), false))
                onvif::applyEncoderLimits(*record, s);
        }
    }
    dvrCamera_RTSP::receiveNotify(notifier, flag, data);
}

bool dvrCamera_onvif::doDomeCommand(dvrCommand const& command)
{
    dvrSettingSet& s = *getSettingSet();
    if (s.getS(US("dometype")) != US("network"))
        return dvrCamera_RTSP::doDomeCommand(command);
    UString const& verb = command.param[1];
    char const* right = nullptr;
    if (verb == US("ptz")) {
        s.setIn(US("ptz_pan"), onvif::leadingNumber(command.param[2]));
        s.setIn(US("ptz_tilt"), onvif::leadingNumber(command.param[3]));
        s.setIn(US("ptz_zoom"), onvif::leadingNumber(command.param[4]));
        right = "c_ptz";
    } else if (verb == US("preset")) {
        right = "c_preset";
    } else if (verb == US("quickpan")) {
        right = "c_ptz";
    } else {
        return false;
    }
    if (!dvr::loginHasRights(UString::fromASCII(right)))
        return false;
    std::lock_guard<std::recursive_mutex> const locker(m_onvifLock);
    if (!m_worker)
        return false;
    m_worker->queueDomeCommand(command);
    return true;
}

unsigned dvrCamera_onvif::numDIOInputs() const
{
    std::lock_guard<std::recursive_mutex> const locker(m_onvifLock);
    return m_inputCount;
}

unsigned dvrCamera_onvif::numDIOOutputs() const
{
    std::lock_guard<std::recursive_mutex> const locker(m_onvifLock);
    return m_relayCount;
}

bool dvrCamera_onvif::readDIOInput(unsigned index)
{
    std::lock_guard<std::recursive_mutex> const locker(m_onvifLock);
    return (m_inputStates >> (index % 32)) & 1u;
}

void dvrCamera_onvif::setInputState(int bit, bool active)
{
    if (bit < 0 || bit > 31)
        return;
    std::lock_guard<std::recursive_mutex> const locker(m_onvifLock);
    if (active)
        m_inputStates |= 1u << bit;
    else
        m_inputStates &= ~(1u << bit);
}

void dvrCamera_onvif::writeDIOOutput(unsigned index, bool on)
{
    std::vector<UString> const tokens = relayTokensCopy();
    if (index >= tokens.size())
        return;
    auto request = std::make_unique<onvifRequest>(onvifRequest::SET_RELAY_OUTPUT_STATE);
    request->setParameter(US("token"), tokens[index]);
    request->setParameter(US("state"), on ? US("active") : US("inactive"));
    sign(*request);
    queueRequest(std::move(request), getURL(US("onvif_deviceservice"), true));
}

bool dvrCamera_onvif::hasExternalMotionDetection() const
{
    dvrSettingSet const& s = *getSettingSet();
    return s.getB(US("io_enabled")) && s.getB(US("onvif_cellmotiondetection"));
}

int dvrCamera_onvif::externalMotionDetect()
{
    bool const moving = getSettingSet()->getB(US("onvif_cellmotiondetector_detected"));
    std::vector<unsigned char> cells(dvrMotionBuffer::s_cells, moving ? 255 : 0);
    motion().setMotion(dvrMotion(new dvrMotionBuffer(cells.data(), false)));
    return moving ? externalMotionValue : 0;
}

std::optional<UString> dvrCamera_onvif::getPresetToken(unsigned slot) const
{
    std::lock_guard<std::recursive_mutex> const locker(m_onvifLock);
    auto const found = m_presetTokens.find(slot);
    if (found == m_presetTokens.end())
        return std::nullopt;
    return found->second;
}

void dvrCamera_onvif::replacePresetTokens(std::map<unsigned, UString> tokens)
{
    std::lock_guard<std::recursive_mutex> const locker(m_onvifLock);
    m_presetTokens = std::move(tokens);
}

UString dvrCamera_onvif::mediaProfileToken() const
{
    return getSettingSet()->getS(US("onvif_token"));
}

bool dvrCamera_onvif::initializeOnvif()
{
    m_onvifReady = false;
    m_clockOffset = 0;
    return true;
}

void dvrCamera_onvif::queueRequest(std::unique_ptr<onvifRequest> request, UString const& serviceAddress)
{
    std::lock_guard<std::recursive_mutex> const locker(m_onvifLock);
    if (m_worker)
        m_worker->queueRequest(std::move(request), serviceAddress);
}

onvif::Login dvrCamera_onvif::login() const
{
    dvrSettingSet const& s = *getSettingSet();
    return {s.getS(US("user")), decryptPassword(s.getS(US("password")))};
}

void dvrCamera_onvif::sign(onvifRequest& request) const
{
    onvif::Login const credentials = login();
    request.setCredentials(credentials.user, credentials.password, m_clockOffset.load());
}

void dvrCamera_onvif::signNoHeaders(onvifRequest& request) const
{
    onvif::Login const credentials = login();
    request.setCredentialsNoHeaders(credentials.user, credentials.password, m_clockOffset.load());
}

bool dvrCamera_onvif::postTo(onvifRequest& request, char const* serviceTemplate, dvrAbortChecker* checker)
{
    return postToAddress(request, getURL(UString::fromASCII(serviceTemplate), true), checker);
}

bool dvrCamera_onvif::postToAddress(onvifRequest& request, UString const& address, dvrAbortChecker* checker)
{
    return onvif::post(request, address, checker, login());
}

std::vector<OnvifProfile> dvrCamera_onvif::profilesCopy() const
{
    std::lock_guard<std::recursive_mutex> const locker(m_onvifLock);
    return m_profiles;
}

std::vector<UString> dvrCamera_onvif::relayTokensCopy() const
{
    std::lock_guard<std::recursive_mutex> const locker(m_onvifLock);
    return m_relayTokens;
}

dvrDevice* createONVIFCamera(char const*, void*)
{
    return new dvrCamera_onvif();
}

namespace {

dvr::DeviceAdder const s_onvifAdder(PeripheralFactory<dvrDevice>(-10, "onvif", "ONVIF camera", &createONVIFCamera,
                                                                 nullptr, nullptr, dvr::Cameraness::IsCamera,
                                                                 dvr::DeviceCategory::IPCamera));

} // namespace
