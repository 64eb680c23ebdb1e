// The Axis cameras: the RTSP address forms, the VAPIX base address and command thread around
// capture, the "Connect" button, dome routing, and their registrations.
#include "cameras/camera_axis.h"

#include "devices/type_registry.h"
#include "objects/setting_set.h"
#include "tools/command.h"
#include "users/passwords.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <cstdlib>
#include <string>

namespace {

using dvr::US;
using dvr::UString;

// Looks the text up when a camera is built, so a label keeps the language in force at that moment.
UString axisLabel(char const* text)
{
    return UString::fromWX(wxGetTranslation(text));
}

// Decides for both Axis cameras which way a dome command goes: "network" means VAPIX requests,
// another value the general handling of dvrCamera.
bool axisNetworkDome(dvrObject& camera)
{
    return camera.getSettingSet()->getS(US("dometype")) == US("network");
}

} // namespace

// The virtual base dvrObject is constructed here, by the most derived class. AxisVapix is complete
// before the body runs, so its connection settings come ahead of those added below.
dvrCamera_axis::dvrCamera_axis() : dvrObject(nullptr), dvrCamera_RTP(nullptr), dvr::AxisVapix()
{
    dvrSettingSet& s = *getSettingSet();
    UString const group = US("grp_connection");
    s.addToGroup(group, US("oldvapix"), axisLabel("Use old protocol"),
                 axisLabel("Use this for older versions of AXIS Vapix cameras."), {DVR_CHECKBOX, DVR_VALUE_INT});
    // Off by default, so doGetRTSPURI uses the newer address form until the user ticks the box.
    s.setIn(US("oldvapix"), 0);
    // Not saved, because a button press is an event and not a value to restore.
    s.addToGroup(group, US("reconnect"), axisLabel("Connect"), {DVR_BUTTON, DVR_VALUE_INT}, DVR_SETTING_NOSAVE);
    getStatus().streamState.set(4);
}

dvrCamera_axis::~dvrCamera_axis()
{
    // Done while the object is still whole; in the base destructors virtual calls would no longer
    // reach this class.
    deinit();
}

UString dvrCamera_axis::vapixBase(UString const& host, int port)
{
    std::string base = "http://" + host.getUTF8();
    if (port >= 1 && port != 80)
        base += ":" + std::to_string(port);
    return UString::fromUTF8(base);
}

wxString dvrCamera_axis::doGetRTSPURI(dvrAbortChecker*)
{
    dvrSettingSet& s = *getSettingSet();
    std::string uri = "rtsp://" + s.getS(US("host")).getUTF8();
    int const channel = s.getI(US("channel"));
    if (s.getI(US("oldvapix")) != 0) {
        uri += "/mpeg4/" + std::to_string(channel) + "/media.amp";
    } else {
        uri += "/axis-media/media.amp";
        if (channel > 0)
            uri += "?camera=" + std::to_string(channel);
    }
    wxString const text = wxString::FromUTF8(uri.c_str());
    // The "user" and "password" settings are not part of the address, so they do not appear in
    // this log line.
    wxLogDebug("Axis RTSP uri: %s", text);
    return text;
}

wxString dvrCamera_axis::getRTSPSetupURIOverride(dvrAbortChecker*)
{
    return {};
}

RTSPTransportType dvrCamera_axis::getTransport(dvrAbortChecker*)
{
    return RTSP_TRANSPORT_TCP;
}

wxString dvrCamera_axis::getURITemplate(dvrAbortChecker*)
{
    // The two places take the RTSP method and the address, in the order of an RTSP request line.
    return "%s %s RTSP/1.0\r\n";
}

bool dvrCamera_axis::startCapture()
{
    if (!dvrCamera_RTP::startCapture())
        return false;
    dvrSettingSet& s = *getSettingSet();
    // Rebuilt at each start, so a changed host or port reaches the PTZ requests with the next
    // capture. It is written before the command thread starts, so that the thread does not begin
    // with an old address.
    s.setSn(US("path"), vapixBase(s.getS(US("host")), s.getI(US("port"))));
    startUrlThread();
    return true;
}

void dvrCamera_axis::stopCapture()
{
    // Capture ends first and the command thread after it; parameters set from then on wait in the
    // table until the next start.
    dvrCamera_RTP::stopCapture();
    stopUrlThread();
}

void dvrCamera_axis::handleCommand(dvrCommand const& command)
{
    dvrCamera_RTP::handleCommand(command);
    // The count is tested before param[4] is read, and a value of 0 is not taken as a press.
    if (command.isType(US("int")) && command.isIdent(US("reconnect")) && command.params >= 5 &&
        std::atoi(command.param[4].getUTF8().c_str()) != 0) {
        // Allowed before the stop is requested, so the permission already stands when the capture
        // ends. Nothing is started here directly.
        setConnectionAllowed(true);
        dvr::RequestHandle const stop = requestCaptureStop();
    }
}

bool dvrCamera_axis::doDomeCommand(dvrCommand const& command)
{
    if (axisNetworkDome(*this))
        return axisDomeCommand(command);
    return dvrCamera::doDomeCommand(command);
}

void dvrCamera_axis::refresh()
{
    // Sends what the dome commands have gathered since the last refresh. The result is not needed:
    // without a command thread the table is kept for a later refresh.
    syncPTZ();
    dvrCamera_RTP::refresh();
}

UString dvrCamera_axis::getType() const
{
    return US("axis");
}

dvrCamera_mjpeg_axis::dvrCamera_mjpeg_axis()
    : dvrObject(nullptr), dvrDevice(nullptr), dvrCamera_mjpeg(nullptr, nullptr), dvr::AxisVapix()
{
    // The virtual bases and AxisVapix are complete by now, so the connection settings already
    // exist when the common ones are added.
    addCommonSettings();
}

dvrCamera_mjpeg_axis::~dvrCamera_mjpeg_axis()
{
    deinit();
}

UString dvrCamera_mjpeg_axis::getPath(dvrObject*)
{
    dvrSettingSet& s = *getSettingSet();
    UString const host = s.getS(US("host"));
    if (host.empty())
        return {};
    // The port is an integer setting: its text is always there, 80 included.
    return UString::fromUTF8("http://" + host.getUTF8() + ":" + s.getS(US("port")).getUTF8());
}

UString dvrCamera_mjpeg_axis::getURL(dvrObject* camera)
{
    UString const base = getPath(camera);
    if (base.empty())
        return {};
    return UString::fromUTF8(base.getUTF8() + "/mjpg/" + std::to_string(getSettingSet()->getI(US("channel"))) +
                             "/video.mjpg");
}

UString dvrCamera_mjpeg_axis::getSetupURL(dvrObject*)
{
    return {};
}

UString dvrCamera_mjpeg_axis::getUser(dvrObject*)
{
    return getSettingSet()->getS(US("user"));
}

UString dvrCamera_mjpeg_axis::getPassword(dvrObject*)
{
    dvrSettingSet& s = *getSettingSet();
    // Without a user no login is sent, whatever password is stored.
    if (s.getS(US("user")).empty())
        return {};
    // Unscrambled only when the login is asked for; the setting keeps the scrambled form.
    return decryptPassword(s.getS(US("password")));
}

PeripheralFactory<dvrDevice> const* dvrCamera_mjpeg_axis::getDeviceType() const
{
    return dvrDevice::getDeviceType();
}

bool dvrCamera_mjpeg_axis::startCapture()
{
    // The stream camera's start fails only when the camera core cannot start; a missing host still
    // starts (the stream is reopened later).
    if (!dvrCamera_mjpeg::startCapture())
        return false;
    // Started only after a successful start of the camera, so a failed one leaves no command
    // thread behind.
    startUrlThread();
    return true;
}

void dvrCamera_mjpeg_axis::stopCapture()
{
    dvrCamera_mjpeg::stopCapture();
    stopUrlThread();
}

void dvrCamera_mjpeg_axis::handleCommand(dvrCommand const& command)
{
    // As the HTTP camera: the device's handling stores the value and applies it as the camera's, so
    // the stream camera is asked only for its button.
    dvrDevice::handleCommand(command);
    if (command.isType(US("int")) && command.isIdent(US("reconnect")))
        dvrCamera_mjpeg::handleCommand(command);
}

bool dvrCamera_mjpeg_axis::doDomeCommand(dvrCommand const& command)
{
    // Only a network dome fills the VAPIX table, so for other dome types syncPTZ finds nothing
    // from here to send.
    if (axisNetworkDome(*this))
        return axisDomeCommand(command);
    return dvrCamera::doDomeCommand(command);
}

void dvrCamera_mjpeg_axis::refresh()
{
    // Several moves made between two refreshes go out as one request per parameter name, which
    // limits the traffic to the camera.
    syncPTZ();
    dvrDevice::refresh();
}

UString dvrCamera_mjpeg_axis::getType() const
{
    return US("axismjpeg");
}

dvrDevice* createAxisCamera(char const*, void*)
{
    // Ownership passes to the caller; neither argument is used.
    return new dvrCamera_axis();
}

dvrDevice* createAxisMjpegCamera(char const*, void*)
{
    return new dvrCamera_mjpeg_axis();
}

namespace {

// Registers during program start, as a static object. The key equals what getType returns for this
// class.
dvr::DeviceAdder const s_axisAdder(PeripheralFactory<dvrDevice>(0, "axis", "Axis camera", &createAxisCamera, nullptr,
                                                                nullptr, dvr::Cameraness::IsCamera,
                                                                dvr::DeviceCategory::IPCamera));
// A separate key gives the MJPEG variant its own entry and creator, although both cameras share
// the VAPIX settings.
dvr::DeviceAdder const
    s_axisMjpegAdder(PeripheralFactory<dvrDevice>(0, "axismjpeg", "Axis MJPEG camera", &createAxisMjpegCamera, nullptr,
                                                  nullptr, dvr::Cameraness::IsCamera, dvr::DeviceCategory::IPCamera));

} // namespace
