// The HTTP camera: its settings, the stream URL from "http_uri", PTZ and presets as command URLs.
#include "cameras/camera_http.h"

#include "network/url_credentials.h"
#include "objects/core_services.h"
#include "objects/setting_set.h"
#include "runtime/request_handler.h"
#include "tools/command.h"

#include <wx/intl.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

using dvr::US;
using dvr::UString;

// Turns settings into URLs for a camera driven over HTTP. Opening the stream expands "http_uri"
// and leaves address and login in the stream fields for the MJPEG camera. A dome command takes the
// other path: its numbers are written to hidden settings, and the template invoked afterwards
// reads them from there, so the order of storing and invoking matters.
UString httpLabel(char const* key)
{
    return UString::fromWX(wxGetTranslation(key));
}

} // namespace

dvrCamera_HTTP::dvrCamera_HTTP(dvrCore* core)
    : dvrObject(core), dvrDevice(core), dvrCamera_mjpeg(core, nullptr), dvrURLTemplate()
{
    // Runs before the body of a driver's constructor, which can therefore register templates and
    // set the scales at once.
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
    // The scales are not saved either, so a driver has to set them for each new object; with a
    // scale of 0 every move comes out as 0.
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
    // The product is formed in 64 bits because three times a width above 715827882 no longer fits
    // an int.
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
    // This first expansion is only a test: without a stream address the method returns before the
    // queues are cleared, so waiting commands survive.
    if (getURL(US("http_uri"), true).empty())
        return false;
    clearCommandQueues();
    if (!setupHTTP())
        return false;
    // Expanded again: setupHTTP may have stored values that the template inserts.
    dvr::UrlLogin const login = splitLogin(getURL(US("http_uri"), true));
    streamUrl = login.url;
    streamUser = login.user;
    streamPassword = login.password;
    return true;
}

// With scale 100 and speed 50, a request of 5 gives 5 x 100 x 50 / 500 = 50, while a request of 50
// gives 500 and is limited to 100. The division cuts towards zero, so small products such as 300
// become 0.
int dvrCamera_HTTP::scaledMove(int requested, int scale, int speed)
{
    // A negative scale reverses the direction, but the limit has to be positive, or the lower end
    // of the clamp would lie above the upper. Capping it at the largest int keeps the result
    // castable even for the smallest int as scale.
    std::int64_t const bound = std::min<std::int64_t>(std::llabs(scale), std::numeric_limits<int>::max());
    // |requested x scale| < 2^62 always; only the product with the speed can leave 64 bits, and such a
    // value lies far outside the bound.
    std::int64_t const partial = std::int64_t{requested} * scale;
    std::int64_t product = 0;
    // An overflow means neither factor is zero, so comparing their signs gives the sign of the
    // true product.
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

// Pan, tilt and zoom are param[2] to param[4]. With scale 100 and speed 50, a pan of 5 leaves 50
// in "rt_pan" and the unscaled 5 in "ptz_pan".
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
    // Invoked last, when all three axes are stored; earlier, a URL could mix new values with those
    // of the previous move.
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
    // Checked after the action is recognised, so an unknown word answers true even for a caller
    // without the right.
    if (!dvr::loginHasRights(US("c_preset")))
        return false;
    // Unlike the number, the name is stored only for a caller who holds the right, and before the
    // template that inserts it is invoked.
    if (action == US("name"))
        s.setSn(US("rt_presetname"), command.param[4]);
    invokeElementSet(target, false);
    return true;
}

void dvrCamera_HTTP::handleCommand(dvrCommand const& command)
{
    if (command.isIdent(US("m4resolution"))) {
        // The handle needs a name: it holds capture stopped until the end of this block, whereas a
        // temporary would be gone before the handlers run. The stream camera's handler stores the
        // value here, so the device's is not called as well.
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
    // Comes after the value is stored, since the templates are expanded from the settings.
    dvrURLTemplate::handleCommand(command);
}
