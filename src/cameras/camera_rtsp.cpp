// The RTSP camera: its connection settings and default templates, the stream questions of the
// receive thread, the connection buttons, PTZ through templates, and the generic camera's type.
#include "cameras/camera_rtsp.h"

#include "cameras/rtsp_paths_by_make.h"
#include "devices/type_registry.h"
#include "objects/core_services.h"
#include "objects/setting_set.h"
#include "tools/command.h"

#include <wx/intl.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using dvr::US;
using dvr::UString;

UString translatedRTSP(char const* text)
{
    return UString::fromWX(wxGetTranslation(text));
}

dvrSetting::Type const kRTSPText{DVR_TEXT, DVR_VALUE_STRING};
dvrSetting::Type const kRTSPTextInteger{DVR_TEXT, DVR_VALUE_INT};
dvrSetting::Type const kRTSPHiddenText{DVR_HIDDEN, DVR_VALUE_STRING};
dvrSetting::Type const kRTSPEditableChoice{DVR_COMBO, DVR_VALUE_STRING};
dvrSetting::Type const kRTSPCheckbox{DVR_CHECKBOX, DVR_VALUE_INT};
dvrSetting::Type const kRTSPButton{DVR_BUTTON, DVR_VALUE_INT};

char const* const udpTransportText = "RTP/AVP;unicast;client_port=[uniportbegin]-[uniportend]";
char const* const tcpTransportText = "RTP/AVP/TCP;unicast";

// A base-10 number at the start of the text, as strtol reads it (0 when there is none), held to the
// range of int.
int leadingNumberOf(UString const& text)
{
    std::string const bytes = text.getUTF8();
    long const value = std::strtol(bytes.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

} // namespace

dvrCamera_RTSP::dvrCamera_RTSP()
{
    declareSettings();
    addDefaultRTSPTemplates();
    addPtzSettings();
}

dvrCamera_RTSP::~dvrCamera_RTSP() = default;

void dvrCamera_RTSP::declareSettings()
{
    dvrSettingSet& s = *getSettingSet();
    UString const none;
    UString const connection = US("grp_connection");
    UString const second = US("grp_2nd_connection");
    s.addAfter(connection, US("connectionstatus"), translatedRTSP("Connection status"), none, kRTSPText,
               DVR_SETTING_READONLY | DVR_SETTING_NOSAVE);
    s.addAfter(US("connectionstatus"), US("host"), translatedRTSP("IP address or hostname"), none, kRTSPText,
               DVR_SETTING_HOST);
    s.addToGroup(second, US("host_2nd"), translatedRTSP("IP address or hostname"), none, kRTSPHiddenText,
                 DVR_SETTING_HOST);
    s.addToGroup(connection, US("rtsp_path"), translatedRTSP("RTSP path"),
                 translatedRTSP("RTSP path of the camera. Write or select from the list."), kRTSPEditableChoice);
    rtspPathsByMake(s, US("rtsp_path"));

    s.addToGroup(second, US("enable_2nd_stream"), translatedRTSP("Use secondary stream for live view"), none,
                 kRTSPCheckbox);
    s.addToGroup(second, US("rtsp_2nd_path"), translatedRTSP("RTSP path"), none, kRTSPText);
    s.addToGroup(second, US("rtsp_2nd_port"), translatedRTSP("RTSP port"), none, kRTSPTextInteger);
    s.setIn(US("rtsp_2nd_port"), 554);
    for (char const* name : {"host_2nd", "rtsp_2nd_path", "rtsp_2nd_port"})
        s.setDepend(UString::fromASCII(name), US("enable_2nd_stream"));

    s.addToGroup(connection, US("rtsp_setup_path"), translatedRTSP("RTSP setup path"), none, kRTSPHiddenText);
    s.addToGroup(connection, US("port"), translatedRTSP("HTTP port"), none, kRTSPTextInteger, DVR_SETTING_HIDDEN);
    s.setIn(US("port"), 80);
    s.addToGroup(connection, US("transprot"), translatedRTSP("Use UDP instead of TCP"), none, kRTSPCheckbox);
    s.addToGroup(connection, US("reconnect"), translatedRTSP("Reconnect"), none, kRTSPButton, DVR_SETTING_NOSAVE);
    s.addToGroup(connection, US("connect"), translatedRTSP("Connect"), none, kRTSPButton, DVR_SETTING_NOSAVE);
    s.addToGroup(connection, US("disconnect"), translatedRTSP("Disconnect"), none, kRTSPButton,
                 DVR_SETTING_READONLY | DVR_SETTING_NOSAVE);
    for (char const* name : {"reconnect", "connect", "disconnect"})
        s.setIn(UString::fromASCII(name), 0);
    s.addToGroup(US("grp_workarounds"), US("reconnectdelayworkaround"),
                 translatedRTSP("Add a small delay to the stream negotiation"), none, kRTSPCheckbox,
                 DVR_SETTING_ADVANCED);
}

void dvrCamera_RTSP::addDefaultRTSPTemplates()
{
    // The HTTP templates are there for drivers that nest them; the login in "base" is taken out of
    // the URL by the template layer and handed to the HTTP client's options.
    addTemplate(US("base"), US("http://[*user*]:[*password*]@[host]:[port]/httpapi"), {}, {});
    addTemplate(US("readparam"), US("[#base]/ReadParam?action=readparam"), {}, {});
    addTemplate(US("writeparam"), US("[#base]/WriteParam"), {}, {});
    addTemplate(US("rtsp_base"), US("rtsp://[host]:[rtsp_port]"), {}, {});
    addTemplate(US("rtsp_uri"), US("[#rtsp_base]/[rtsp_path]"), {}, {});
    addTemplate(US("rtsp_setup_uri"), US("[#rtsp_base]/[rtsp_setup_path]"), {}, {});
    addTemplate(US("rtsp_transport"), UString::fromASCII(tcpTransportText), {}, {});
    addTemplate(US("rtsp_uritemplate"), {}, {}, {});
}

void dvrCamera_RTSP::addPtzSettings()
{
    dvrSettingSet& s = *getSettingSet();
    for (char const* name : {"rt_pan", "rt_tilt", "rt_zoom", "rt_pan_scale", "rt_tilt_scale", "rt_zoom_scale"})
        s.addHidden(UString::fromASCII(name), DVR_VALUE_INT, DVR_SETTING_NOSAVE);
    for (char const* name : {"rt_pan", "rt_tilt", "rt_zoom"})
        s.setIn(UString::fromASCII(name), 0);
    s.addHidden(US("rt_preset"), DVR_VALUE_INT, DVR_SETTING_NOSAVE);
    s.addHidden(US("rt_presetname"), DVR_VALUE_STRING, DVR_SETTING_NOSAVE);
}

wxString dvrCamera_RTSP::doGetRTSPURI(dvrAbortChecker*)
{
    return getURL(US("rtsp_uri"), true).getWX();
}

wxString dvrCamera_RTSP::getRTSPSetupURIOverride(dvrAbortChecker*)
{
    if (getSettingSet()->getS(US("rtsp_setup_path")).empty())
        return {};
    return getURL(US("rtsp_setup_uri"), true).getWX();
}

RTSPTransportType dvrCamera_RTSP::getTransport(dvrAbortChecker*)
{
    return getSettingSet()->getI(US("transprot")) != 0 ? RTSP_TRANSPORT_UDP : RTSP_TRANSPORT_TCP;
}

wxString dvrCamera_RTSP::getURITemplate(dvrAbortChecker*)
{
    return getURL(US("rtsp_uritemplate"), true).getWX();
}

void dvrCamera_RTSP::reconnect()
{
    setConnectionAllowed(true);
    dvr::RequestHandle const stop = requestCaptureStop();
}

void dvrCamera_RTSP::showConnected(bool connected)
{
    dvrSettingSet& s = *getSettingSet();
    s.setFlag(US("connect"), DVR_SETTING_READONLY, connected ? 1 : 0);
    s.setFlag(US("disconnect"), DVR_SETTING_READONLY, connected ? 0 : 1);
}

void dvrCamera_RTSP::handleCommand(dvrCommand const& command)
{
    // Only the setting name and the value count; the command word is not looked at.
    if (command.params >= 5) {
        UString const& name = command.param[2];
        bool const pressed = command.param[4] == US("1");
        if (name == US("reconnect") && pressed) {
            reconnect();
        } else if (name == US("connect") && pressed) {
            reconnect();
            showConnected(true);
        } else if (name == US("disconnect") && pressed) {
            setConnectionAllowed(false);
            getSettingSet()->setBn(US("hassuccessfullyreceivedaframeinthepast"), 0);
            {
                dvr::RequestHandle const stop = requestCaptureStop();
            }
            getStatus().streamState.set(5);
            showConnected(false);
        } else if (name == US("transprot")) {
            modifyTemplate(US("rtsp_transport"),
                           UString::fromASCII(command.param[4] == US("1") ? udpTransportText : tcpTransportText), {},
                           {});
        }
    }
    dvrCamera_RTP::handleCommand(command);
    dvrURLTemplate::handleCommand(command);
}

int dvrCamera_RTSP::scaledAxis(int scale, int value, int speed)
{
    std::int64_t const v = std::int64_t{scale} * value * speed / 500;
    if (v < -std::int64_t{scale})
        return -scale;
    if (v > scale)
        return scale;
    return static_cast<int>(v);
}

void dvrCamera_RTSP::queueTemplate(char const* name)
{
    invokeElementSet(UString::fromASCII(name), false);
}

bool dvrCamera_RTSP::doDomeCommand(dvrCommand const& command)
{
    dvrSettingSet& s = *getSettingSet();
    if (s.getS(US("dometype")) != US("network"))
        return dvrCamera::doDomeCommand(command);
    auto const param = [&command](unsigned index) { return index < command.params ? command.param[index] : UString(); };
    UString const verb = param(1);
    if (verb == US("ptz")) {
        int const pan = leadingNumberOf(param(2));
        int const tilt = leadingNumberOf(param(3));
        int const zoom = leadingNumberOf(param(4));
        int const xSpeed = s.getI(US("domexspeed"));
        int const ySpeed = s.getI(US("domeyspeed"));
        int const zSpeed = s.getI(US("domezspeed"));
        int const rtPan = scaledAxis(s.getI(US("rt_pan_scale")), pan, xSpeed);
        int const rtTilt = scaledAxis(s.getI(US("rt_tilt_scale")), tilt, ySpeed);
        int const rtZoom = scaledAxis(s.getI(US("rt_zoom_scale")), zoom, zSpeed);
        s.setIn(US("rt_pan"), rtPan);
        s.setIn(US("rt_tilt"), rtTilt);
        s.setIn(US("rt_zoom"), rtZoom);
        s.setI(US("ptz_pan"), pan);
        s.setI(US("ptz_tilt"), tilt);
        s.setI(US("ptz_zoom"), zoom);
        queueTemplate("ptz1");
        queueTemplate("ptz2");
        if (rtPan == 0 && rtTilt == 0 && rtZoom == 0)
            queueTemplate("ptzstop");
        ptz().moveSignal().signal(pan, tilt, zoom, float(xSpeed) / 10.0f, float(ySpeed) / 10.0f, float(zSpeed) / 10.0f);
        return true;
    }
    if (verb != US("preset"))
        return true;
    UString const action = param(2);
    // The number is kept before any right is asked, as the templates of a driver may read it.
    s.setIn(US("rt_preset"), leadingNumberOf(param(3)));
    char const* templateName = nullptr;
    if (action == US("store"))
        templateName = "setpreset";
    else if (action == US("goto"))
        templateName = "gotopreset";
    else if (action == US("name"))
        templateName = "setpresetname";
    else
        return true;
    if (!dvr::loginHasRights(US("c_preset")))
        return false;
    if (action == US("name"))
        s.setSn(US("rt_presetname"), param(4));
    queueTemplate(templateName);
    return true;
}

dvrCamera_RTSP_generic::dvrCamera_RTSP_generic()
    : dvrObject(nullptr), dvrCamera_RTP(nullptr), dvrURLTemplate(), dvrCamera_RTSP()
{
}

dvrCamera_RTSP_generic::~dvrCamera_RTSP_generic()
{
    deinit();
}

dvr::UString dvrCamera_RTSP_generic::getType() const
{
    return US("rtsp");
}

dvrDevice* createGenericRTSPCamera(char const*, void*)
{
    return new dvrCamera_RTSP_generic();
}

namespace {

dvr::DeviceAdder const s_genericRTSPAdder(PeripheralFactory<dvrDevice>(-10, "rtsp", "Generic RTSP camera",
                                                                       &createGenericRTSPCamera, nullptr, nullptr,
                                                                       dvr::Cameraness::IsCamera,
                                                                       dvr::DeviceCategory::IPCamera));

} // namespace
