// The Arecont camera: its connection settings, stream address and registration.
#include "cameras/camera_arecont.h"

#include "devices/type_registry.h"
#include "objects/setting_set.h"
#include "tools/command.h"
#include "users/passwords.h"

#include <wx/intl.h>

namespace {

using dvr::US;
using dvr::UString;

UString arecontLabel(char const* text)
{
    // Translated when a camera is built, so the label keeps the language in force at that moment.
    return UString::fromWX(wxGetTranslation(text));
}

} // namespace

// dvrObject is a virtual base, so this most derived class has to construct it; what the other
// bases' constructors pass to it is ignored.
dvrCamera_mjpeg_arecont::dvrCamera_mjpeg_arecont()
    : dvrObject(nullptr), dvrDevice(nullptr), dvrCamera_mjpeg(nullptr, nullptr)
{
    dvrSettingSet& s = *getSettingSet();
    dvrSetting::Type const text{DVR_TEXT, DVR_VALUE_STRING};
    UString const group = US("grp_connection");
    s.addToGroup(group, US("are_server"), arecontLabel("IP address or host name"), text, 0);
    s.addToGroup(group, US("are_port"), arecontLabel("HTTP port"), text, 0);
    s.addToGroup(group, US("are_username"), arecontLabel("Username"), text, 0);
    s.addToGroup(group, US("are_password"), arecontLabel("Password"), text, DVR_SETTING_SECRET);
    addCommonSettings();
}

dvrCamera_mjpeg_arecont::~dvrCamera_mjpeg_arecont()
{
    // Called here because, once this destructor has ended, virtual calls no longer reach the
    // overrides of this class.
    deinit();
}

UString dvrCamera_mjpeg_arecont::getPath(dvrObject*)
{
    dvrSettingSet& s = *getSettingSet();
    UString const server = s.getS(US("are_server"));
    if (server.empty())
        return {};
    std::string base = "http://" + server.getUTF8();
    if (UString const port = s.getS(US("are_port")); !port.empty())
        base += ":" + port.getUTF8();
    return UString::fromUTF8(base);
}

UString dvrCamera_mjpeg_arecont::getURL(dvrObject* camera)
{
    // An empty base is passed on as an empty address, so that a missing server does not yield a
    // bare "/mjpeg" path.
    UString const base = getPath(camera);
    if (base.empty())
        return {};
    return UString::fromUTF8(base.getUTF8() + "/mjpeg?x1=9999&y1=9999");
}

UString dvrCamera_mjpeg_arecont::getSetupURL(dvrObject*)
{
    return {};
}

UString dvrCamera_mjpeg_arecont::getUser(dvrObject*)
{
    return getSettingSet()->getS(US("are_username"));
}

UString dvrCamera_mjpeg_arecont::getPassword(dvrObject*)
{
    dvrSettingSet& s = *getSettingSet();
    // Without a user name no login is sent, whatever password is stored.
    if (s.getS(US("are_username")).empty())
        return {};
    // The setting holds the password scrambled; it is turned back only here, when the login is
    // asked for.
    return decryptPassword(s.getS(US("are_password")));
}

PeripheralFactory<dvrDevice> const* dvrCamera_mjpeg_arecont::getDeviceType() const
{
    // Named explicitly, so the answer is the device side's and not that of the camera side.
    return dvrDevice::getDeviceType();
}

bool dvrCamera_mjpeg_arecont::startCapture()
{
    return dvrCamera_mjpeg::startCapture();
}

void dvrCamera_mjpeg_arecont::stopCapture()
{
    dvrCamera_mjpeg::stopCapture();
}

void dvrCamera_mjpeg_arecont::handleCommand(dvrCommand const& command)
{
    // The device's handling stores the value and applies it as the camera's, so the stream camera is
    // asked only for its button.
    dvrDevice::handleCommand(command);
    if (command.isType(US("int")) && command.isIdent(US("reconnect")))
        dvrCamera_mjpeg::handleCommand(command);
}

UString dvrCamera_mjpeg_arecont::getType() const
{
    // The same key as in the registration at the end, which ties a camera to its creator.
    return US("arecont");
}

dvrDevice* createArecontCamera(char const*, void*)
{
    // The new camera belongs to the caller.
    return new dvrCamera_mjpeg_arecont();
}

namespace {

// A static object, so its constructor registers the type during program start, without a call from
// elsewhere.
dvr::DeviceAdder const s_arecontAdder(PeripheralFactory<dvrDevice>(0, "arecont", "Arecont camera", &createArecontCamera,
                                                                   nullptr, nullptr, dvr::Cameraness::IsCamera,
                                                                   dvr::DeviceCategory::IPCamera));

} // namespace
