// The IQeye camera: its connection settings, the older setting keys, stream address and registration.
#include "cameras/camera_iqeye.h"

#include "devices/type_registry.h"
#include "objects/setting_set.h"
#include "tools/command.h"
#include "users/passwords.h"

#include <wx/intl.h>

#include <cstdlib>
#include <string>

namespace {

using dvr::US;
using dvr::UString;

// Supplies the MJPEG camera with the address and login of an IQeye camera, read from the
// connection settings at each call, so a changed setting counts from the next call on. The stream
// address is built on the base address, and a missing host therefore empties both. Commands with
// older setting keys are translated to the current keys in handleCommand.
UString iqeyeLabel(char const* text)
{
    return UString::fromWX(wxGetTranslation(text));
}

} // namespace

dvrCamera_iqeye::dvrCamera_iqeye() : dvrObject(nullptr), dvrDevice(nullptr), dvrCamera_mjpeg(nullptr, nullptr)
{
    dvrSettingSet& s = *getSettingSet();
    dvrSetting::Type const text{DVR_TEXT, DVR_VALUE_STRING};
    UString const group = US("grp_connection");
    s.addToGroup(group, US("host"), iqeyeLabel("IP address or host name"), text, 0);
    s.addToGroup(group, US("port"), iqeyeLabel("HTTP port"), text, 0);
    // The login name is kept under "username", not "user" as in the HTTP camera; getUser,
    // getPassword and the translation of "iq_username" depend on this key.
    s.addToGroup(group, US("username"), iqeyeLabel("Username"), text, 0);
    s.addToGroup(group, US("password"), iqeyeLabel("Password"), text, DVR_SETTING_SECRET);
    addCommonSettings();
}

dvrCamera_iqeye::~dvrCamera_iqeye()
{
    // Has to run here, while stopCapture and the address methods still resolve to this class.
    deinit();
}

UString dvrCamera_iqeye::getPath(dvrObject*)
{
    dvrSettingSet& s = *getSettingSet();
    UString const host = s.getS(US("host"));
    if (host.empty())
        return {};
    std::string base = "http://" + host.getUTF8();
    if (UString const port = s.getS(US("port")); !port.empty())
        base += ":" + port.getUTF8();
    return UString::fromUTF8(base);
}

UString dvrCamera_iqeye::getURL(dvrObject* camera)
{
    UString const base = getPath(camera);
    // Without this test an empty host would yield a bare path that no longer looks empty to the
    // caller.
    if (base.empty())
        return {};
    return UString::fromUTF8(base.getUTF8() + "/now.jpg?snap=spush");
}

UString dvrCamera_iqeye::getSetupURL(dvrObject*)
{
    return {};
}

UString dvrCamera_iqeye::getUser(dvrObject*)
{
    return getSettingSet()->getS(US("username"));
}

UString dvrCamera_iqeye::getPassword(dvrObject*)
{
    dvrSettingSet& s = *getSettingSet();
    // A password without a user name is no login, so it is not handed out.
    if (s.getS(US("username")).empty())
        return {};
    return decryptPassword(s.getS(US("password")));
}

PeripheralFactory<dvrDevice> const* dvrCamera_iqeye::getDeviceType() const
{
    return dvrDevice::getDeviceType();
}

bool dvrCamera_iqeye::startCapture()
{
    return dvrCamera_mjpeg::startCapture();
}

void dvrCamera_iqeye::stopCapture()
{
    dvrCamera_mjpeg::stopCapture();
}

void dvrCamera_iqeye::handleCommand(dvrCommand const& command)
{
    dvrDevice::handleCommand(command);
    // The device has already stored and applied the value; the stream camera is asked only about
    // its button, so that no setting is handled twice.
    if (command.isType(US("int")) && command.isIdent(US("reconnect")))
        dvrCamera_mjpeg::handleCommand(command);

    // Older keys: each setter issues a "set" line of the current key, which names none of these.
    dvrSettingSet& s = *getSettingSet();
    UString const& value = command.param[4];
    if (command.isIdent(US("iq_server")))
        s.setS(US("host"), value);
    // The round trip through a number normalises the text: "0080" becomes "80", and text that does
    // not start with a number becomes "0".
    if (command.isIdent(US("iq_port")))
        s.setS(US("port"), UString::fromUTF8(std::to_string(std::atoi(value.getUTF8().c_str()))));
    if (command.isIdent(US("iq_username")))
        s.setS(US("username"), value);
    if (command.isIdent(US("iq_password")))
        s.setS(US("password"), value);
}

UString dvrCamera_iqeye::getType() const
{
    return US("iqeye");
}

dvrDevice* createIqeyeCamera(char const*, void*)
{
    return new dvrCamera_iqeye();
}

namespace {

// The key has to stay the same text as getType answers.
dvr::DeviceAdder const s_iqeyeAdder(PeripheralFactory<dvrDevice>(0, "iqeye", "IQEye camera", &createIqeyeCamera,
                                                                 nullptr, nullptr, dvr::Cameraness::IsCamera,
                                                                 dvr::DeviceCategory::IPCamera));

} // namespace
