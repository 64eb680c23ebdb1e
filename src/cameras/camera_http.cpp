// The HTTP camera: its settings, the stream URL from "http_uri", PTZ and presets as command URLs.
#include "cameras/camera_http.h"

#include "network/url_credentials.h"
#include "objects/core_services.h"
#include "objects/setting_set.h"
#include "runtime/request_handler.h"
#include "tools/command.h"

#include <wx/intl.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

namespace {

using dvr::US;
using dvr::UString;

UString httpLabel(char const* key)
{
    return UString::fromWX(wxGetTranslation(key));
}

// The forms in which an expansion may have written one login value: as stored, and percent-encoded.
std::array<std::string, 2> loginForms(UString const& value)
{
    return {value.getUTF8(), value.getURL()};
}

// The login written from the camera's own settings right after "://", cut out as the exact text the
// expansion inserted ("user:password@" or "user@", each value plain or percent-encoded); none when the
// URL does not begin its address that way.
std::optional<dvr::UrlLogin> cutSettingsLogin(std::string const& url, UString const& user, UString const& password)
{
    std::size_t const scheme = url.find("://");
    if (user.empty() || scheme == std::string::npos)
        return std::nullopt;
    std::size_t const authority = scheme + 3;
    auto const cut = [&](std::string const& login) -> std::optional<dvr::UrlLogin> {
        if (url.compare(authority, login.size(), login) != 0)
            return std::nullopt;
        return dvr::UrlLogin{UString::fromUTF8(url.substr(0, authority) + url.substr(authority + login.size())), user,
                             password};
    };
    // The longer forms first: "user:password@" before "user@".
    for (std::string const& userText : loginForms(user))
        for (std::string const& passwordText : loginForms(password))
            if (auto found = cut(userText + ":" + passwordText + "@"))
                return found;
    for (std::string const& userText : loginForms(user))
        if (auto found = cut(userText + "@"))
            return found;
    return std::nullopt;
}

} // namespace

dvrCamera_HTTP::dvrCamera_HTTP(dvrCore* core)
    : dvrObject(core), dvrDevice(core), dvrCamera_mjpeg(core, nullptr), dvrURLTemplate()
{
    declareSettings();
}

dvrCamera_HTTP::~dvrCamera_HTTP()
{
    deinit();
}

void dvrCamera_HTTP::declareSettings()
{
    dvrSettingSet& s = *getSettingSet();
    dvrSetting::Type const text{DVR_TEXT, DVR_VALUE_STRING};
    UString const group = US("grp_connection");
    s.addToGroup(group, US("host"), httpLabel("IP address or host name"), text, 0);
    s.addToGroup(group, US("port"), httpLabel("HTTP port"), text, 0);
    s.setSn(US("port"), US("80"));
    s.addToGroup(group, US("user"), httpLabel("Username"), text, 0);
    s.addToGroup(group, US("password"), httpLabel("Password"), text, DVR_SETTING_SECRET);
    addCommonSettings();
    for (char const* name : {"rt_pan", "rt_tilt", "rt_zoom", "rt_pan_scale", "rt_tilt_scale", "rt_zoom_scale",
                             "rt_preset"})
        s.addHidden(UString::fromUTF8(name), DVR_VALUE_INT, DVR_SETTING_NOSAVE);
    s.addHidden(US("rt_presetname"), DVR_VALUE_STRING, DVR_SETTING_NOSAVE);
}

PeripheralFactory<dvrDevice> const* dvrCamera_HTTP::getDeviceType() const
{
    return dvrDevice::getDeviceType();
}

int dvrCamera_HTTP::getImageHeight(int width) const
{
    return static_cast<int>(std::int64_t{width} * 3 / 4);
}

bool dvrCamera_HTTP::startCapture()
{
    return dvrCamera_mjpeg::startCapture();
}

void dvrCamera_HTTP::stopCapture()
{
    dvrCamera_mjpeg::stopCapture();
}

bool dvrCamera_HTTP::startHTTP()
{
    if (getURL(US("http_uri"), true).empty())
        return false;
    clearCommandQueues();
    if (!setupHTTP())
        return false;
    // Expanded again: setupHTTP may have stored values that the template inserts.
    UString const url = getURL(US("http_uri"), true);
    UString const user = getReplaceElement(US("user"), true);
    UString const password = getReplaceElement(US("password"), true);
    dvr::UrlLogin const login = cutSettingsLogin(url.getUTF8(), user, password).value_or(dvr::splitUrlLogin(url));
    streamUrl = login.url;
    streamUser = login.user;
    streamPassword = login.password;
    return true;
}

int dvrCamera_HTTP::scaledMove(int requested, int scale, int speed)
{
    std::int64_t const bound = std::min<std::int64_t>(std::llabs(scale), std::numeric_limits<int>::max());
    // |requested x scale| < 2^62 always; only the product with the speed can leave 64 bits, and such a
    // value lies far outside the bound.
    std::int64_t const partial = std::int64_t{requested} * scale;
    std::int64_t product = 0;
    if (__builtin_mul_overflow(partial, std::int64_t{speed}, &product))
        return static_cast<int>((partial < 0) != (speed < 0) ? -bound : bound);
    return static_cast<int>(std::clamp<std::int64_t>(product / moveDivisor, -bound, bound));
}

bool dvrCamera_HTTP::doDomeCommand(dvrCommand const& command)
{
    if (getSettingSet()->getS(US("dometype")) != US("network"))
        return dvrCamera_mjpeg::doDomeCommand(command);
    UString const& operation = command.param[1];
    if (operation == US("ptz")) {
        move(command);
        return true;
    }
    if (operation == US("preset"))
        return preset(command);
    return true;
}

void dvrCamera_HTTP::move(dvrCommand const& command)
{
    dvrSettingSet& s = *getSettingSet();
    struct Axis {
        char const* value;
        char const* scale;
        char const* speed;
        char const* requested;
    };
    static Axis const axes[] = {{"rt_pan", "rt_pan_scale", "domexspeed", "ptz_pan"},
                                {"rt_tilt", "rt_tilt_scale", "domeyspeed", "ptz_tilt"},
                                {"rt_zoom", "rt_zoom_scale", "domezspeed", "ptz_zoom"}};
    int requested[3];
    for (unsigned i = 0; i < 3; ++i) {
        requested[i] = atoi(command.param[2 + i]);
        Axis const& axis = axes[i];
        s.setIn(UString::fromUTF8(axis.value),
                scaledMove(requested[i], s.getI(UString::fromUTF8(axis.scale)), s.getI(UString::fromUTF8(axis.speed))));
    }
    for (unsigned i = 0; i < 3; ++i)
        s.setIn(UString::fromUTF8(axes[i].requested), requested[i]);
    invokeElementSet(US("ptz1"), false);
    invokeElementSet(US("ptz2"), false);
}

bool dvrCamera_HTTP::preset(dvrCommand const& command)
{
    dvrSettingSet& s = *getSettingSet();
    // The number is kept before the rights check, as the camera's last preset.
    s.setIn(US("rt_preset"), atoi(command.param[3]));
    UString const& action = command.param[2];
    UString target;
    if (action == US("store"))
        target = US("setpreset");
    else if (action == US("goto"))
        target = US("gotopreset");
    else if (action == US("name"))
        target = US("setpresetname");
    else
        return true;
    if (!dvr::loginHasRights(US("c_preset")))
        return false;
    if (action == US("name"))
        s.setSn(US("rt_presetname"), command.param[4]);
    invokeElementSet(target, false);
    return true;
}

void dvrCamera_HTTP::handleCommand(dvrCommand const& command)
{
    if (command.isIdent(US("m4resolution"))) {
        dvr::RequestHandle const stopped = requestCaptureStop();
        dvrCamera_mjpeg::handleCommand(command);
        dvrURLTemplate::handleCommand(command);
        return;
    }
    // The device's handling stores the value and applies it as the camera's; the stream camera's
    // own handling would store and apply it a second time, so it is asked only for its button.
    dvrDevice::handleCommand(command);
    if (command.isType(US("int")) && command.isIdent(US("reconnect")))
        dvrCamera_mjpeg::handleCommand(command);
    dvrURLTemplate::handleCommand(command);
}
