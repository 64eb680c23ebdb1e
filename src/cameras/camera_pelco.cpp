// The Pelco Spectra camera: ONVIF with pan, tilt and zoom through the camera's HTTP commands.
#include "cameras/camera_pelco.h"

#include "devices/type_registry.h"
#include "objects/setting_set.h"
#include "tools/command.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

using dvr::US;
using dvr::UString;

// Makes an ONVIF camera move through two HTTP templates, one for pan and tilt and one for the
// lens. The constructor declares the templates, their scales and the hidden setting that carries
// the lens word. For a "ptz" command, doDomeCommand has zoomCommand turn the signed amount into
// that word, stores it and then runs the RTSP camera's template commands; other commands stay with
// ONVIF.
dvrCamera_pelco::dvrCamera_pelco() : dvrObject(nullptr), dvrCamera_RTP(nullptr), dvrURLTemplate(), dvrCamera_onvif()
{
    addTemplate(US("base"), US("http://[*user*]:[*password*]@[host]:[port]"), {}, {});
    addTemplate(US("ptz1"), {}, {}, US("[#base]/cgi-bin/set?pt.action.move.continue=[rt_pan],[rt_tilt]"));
    addTemplate(US("ptz2"), {}, {}, US("[#base]/cgi-bin/set?lens.[pelco_zoom_cmd]"));
    dvrSettingSet& s = *getSettingSet();
    s.setIn(US("rt_pan_scale"), 100);
    s.setIn(US("rt_tilt_scale"), 55);
    s.setIn(US("rt_zoom_scale"), 1);
    s.addHidden(US("pelco_zoom_cmd"), DVR_VALUE_STRING, DVR_SETTING_NOSAVE);
    setCmdDuration(commandPauseMs);
}

dvrCamera_pelco::~dvrCamera_pelco()
{
    deinit();
}

UString dvrCamera_pelco::getType() const
{
    return US("pelco");
}

std::optional<UString> dvrCamera_pelco::zoomCommand(UString const& amount)
{
    std::string const text = amount.getUTF8();
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    // Where long has 64 bits, "3000000000" parses without ERANGE, so the int range is checked as
    // well. "3.5" fails because the parse stops at the point, while "-3" becomes "zoom_out=3" and
    // "0" becomes "zoom_in=0".
    long const value = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0' || errno == ERANGE || value < INT_MIN || value > INT_MAX)
        return std::nullopt;
    long const magnitude = value < 0 ? -value : value;
    return UString::fromASCII(std::string(value < 0 ? "zoom_out=" : "zoom_in=") + std::to_string(magnitude));
}

bool dvrCamera_pelco::doDomeCommand(dvrCommand const& command)
{
    if (command.param[1] != US("ptz"))
        return dvrCamera_onvif::doDomeCommand(command);
    // Has to be stored before the call below, because the "ptz2" template reads it while its URL
    // is built.
    if (std::optional<UString> const zoom = zoomCommand(command.param[4]))
        getSettingSet()->setS(US("pelco_zoom_cmd"), *zoom);
    // Skips the ONVIF class on purpose: its own handling of the move would bypass the templates
    // declared here.
    return dvrCamera_RTSP::doDomeCommand(command);
}

dvrDevice* createPelcoCamera(char const*, void*)
{
    return new dvrCamera_pelco();
}

namespace {

dvr::DeviceAdder const s_pelcoAdder(PeripheralFactory<dvrDevice>(0, "pelco", "Pelco Spectra", &createPelcoCamera,
                                                                 nullptr, nullptr, dvr::Cameraness::IsCamera,
                                                                 dvr::DeviceCategory::IPCamera));

} // namespace
