// The Panasonic cameras: their shared templates, the UDP transport of the RTSP camera, the stream
// identifier of the MJPEG camera, and their registrations.
#include "cameras/camera_panasonic.h"

#include "devices/type_registry.h"
#include "objects/setting_set.h"

#include <wx/intl.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>

using dvr::US;
using dvr::UString;

namespace {

// Describes two kinds of Panasonic camera almost entirely through named URL templates and the
// settings that fill their bracketed fields. Each constructor calls addPanasonicTemplates once its
// bases are built; the mjpeg flag picks the stream templates, while the pan, tilt, zoom and preset
// commands are shared. The MJPEG camera adds a step at run time: setupHTTP stores a fresh
// identifier in "UID", which the "http_uri" template then reads. The adders at the end tie each
// type key to its creator, and each key equals what getType returns.
UString panasonicLabel(char const* text)
{
    return UString::fromWX(wxGetTranslation(text));
}

} // namespace

void addPanasonicTemplates(dvrURLTemplate& camera, bool mjpeg)
{
    dvrSettingSet& s = *camera.getSettingSet();
    UString const none;
    camera.addTemplate(US("base"), US("http://[*user*]:[*password*]@[host]:[port]"), none, none);
    camera.addTemplate(US("baseimage"), US("[#base]/cgi-bin/image_adjust"), none, none);
    camera.addTemplate(US("basefunc"), US("[#base]/cgi-bin/set_camfunc"), none, none);
    camera.addTemplate(US("getdata"), US("[#base]/cgi-bin/getdata"), none, none);
    camera.addTemplate(US("getinfo"), US("[#base]/cgi-bin/getinfo?FILE=1"), none, none);
    if (mjpeg) {
        camera.addTemplate(US("UID_setup_jpeg"), US("[#base]/cgi-bin/getuid?FILE=2&vcodec=jpeg&reply=info"), US("UID"),
                           none);
        camera.addTemplate(US("http_uri"), US("[#base]/cgi-bin/jpeg?connect=start&UID=[UID]&ch=[streamnum]"), none,
                           none);
    } else {
        camera.addTemplate(US("rtsp_setup"), none, none, US("[#base]/cgi-bin/set_rtsp?rtsp_mode=1"));
        camera.addTemplate(US("UID_setup"), US("[#base]/cgi-bin/getuid?FILE=2&vcodec=mpeg-4&reply=info"), US("UID"),
                           none);
        camera.modifyTemplate(US("rtsp_uri"), US("rtsp://[host]:[rtsp_port]/MediaInput/[media_type]"), none, none);
        camera.modifyTemplate(US("rtsp_setup_uri"), US("rtsp://[host]:[rtsp_port]/MediaInput/mpeg4/trackID=1"), none,
                              none);
        camera.addTemplate(US("rtsp_port"), none, none, US("[#base]/cgi-bin/set_rtsp?rtsp_port=[rtsp_port]"));
        s.addAfter(US("password"), US("media_type"), panasonicLabel("Video format"),
                   panasonicLabel("The camera may support one or many different formats. Select a format that is "
                                  "enabled on this particular camera."),
                   {DVR_CHOICE, DVR_VALUE_STRING});
        // The option values go straight into the stream address: with "rtsp_port" 554 and
        // "media_type" "h264", "rtsp_uri" ends in ":554/MediaInput/h264". They must stay spelled
        // as the path needs them, whatever the labels say.
        s.addOption(US("media_type"), panasonicLabel("MPEG-4"), 0, US("mpeg4"));
        s.addOption(US("media_type"), panasonicLabel("H.264"), 1, US("h264"));
        s.setSn(US("media_type"), US("mpeg4"));
    }
    camera.addTemplate(US("ptz1"), none, none, US("[#base]/cgi-bin/directctrl?pan=[rt_pan]&tilt=[rt_tilt]"));
    camera.addTemplate(US("ptz2"), none, none, US("[#base]/cgi-bin/directctrl?zoom=[rt_zoom]"));
    camera.addTemplate(US("setpreset"), none, none, US("[#base]/cgi-bin/camposiset?presetset=[rt_preset]"));
    camera.addTemplate(US("gotopreset"), none, none, US("[#base]/cgi-bin/camctrl?preset=[rt_preset]"));
    camera.addTemplate(
        US("setpresetname"), none, none,
        US("[#base]/cgi-bin/set_preposi?preno=[rt_preset]&preposiid_display=1&preposiid=[*rt_presetname*]"
           "&stoptime=10"));
    // Declared in both modes because both getuid templates name it. The number belongs to one
    // opening of the stream, so a saved one would be of no use after a restart.
    s.addHidden(US("UID"), DVR_VALUE_INT, DVR_SETTING_NOSAVE);
    s.setIn(US("UID"), 0);
    // No stream address set up here contains [rtsp_path], so the field would have no effect on
    // them.
    s.setVisible(US("rtsp_path"), false);
    s.setIn(US("rt_pan_scale"), 16);
    s.setIn(US("rt_tilt_scale"), 16);
    s.setIn(US("rt_zoom_scale"), 4);
}

// dvrObject and dvrCamera_RTP are virtual bases, so the most derived class must initialize them
// itself; the arguments that dvrCamera_RTSP gives them are ignored.
dvrCamera_panasonic::dvrCamera_panasonic()
    : dvrObject(nullptr), dvrCamera_RTP(nullptr), dvrURLTemplate(), dvrCamera_RTSP()
{
    addPanasonicTemplates(*this, false);
}

dvrCamera_panasonic::~dvrCamera_panasonic()
{
    // Must run here and not in a base destructor: once this body has ended, a virtual call from a
    // thread still running no longer reaches this class's getTransport.
    deinit();
}

RTSPTransportType dvrCamera_panasonic::getTransport(dvrAbortChecker*)
{
    return RTSP_TRANSPORT_UDP;
}

// Must equal the registered key, since dvrCamera_RTP::startSecondaryCamera creates the second
// camera from this text.
UString dvrCamera_panasonic::getType() const
{
    return US("panasonic");
}

dvrCamera_panasonic_mjpeg::dvrCamera_panasonic_mjpeg() : dvrObject(nullptr), dvrCamera_HTTP(nullptr)
{
    addPanasonicTemplates(*this, true);
    dvrSettingSet& s = *getSettingSet();
    s.addToGroup(US("grp_connection"), US("streamnum"), panasonicLabel("Stream ID"),
                 panasonicLabel("Some devices provide multiple streams. Use this setting to select the one to use."),
                 {DVR_NUMBER, DVR_VALUE_INT}, dvrSetting::Limits{1, 4}, DVR_SETTING_ADVANCED);
    s.setIn(US("streamnum"), 1);
}

dvrCamera_panasonic_mjpeg::~dvrCamera_panasonic_mjpeg()
{
    deinit();
}

UString dvrCamera_panasonic_mjpeg::getType() const
{
    return US("panasonic_mjpeg");
}

bool dvrCamera_panasonic_mjpeg::setupHTTP()
{
    // Without this the request could be answered from the cache with the identifier of an earlier
    // opening.
    clearCaches();
    std::string const reply = getReply(US("UID_setup_jpeg")).getUTF8();
    // strtol gives 0 when the text does not start with a number, and the clamp keeps a large one
    // from wrapping in the cast: "17" gives 17, an empty reply 0, and "5000000000" gives
    // 2147483647.
    int const uid = static_cast<int>(std::clamp<long>(std::strtol(reply.c_str(), nullptr, 10), INT_MIN, INT_MAX));
    getSettingSet()->setIn(US("UID"), uid);
    return uid != -1;
}

dvrDevice* createPanasonicCamera(char const*, void*)
{
    return new dvrCamera_panasonic();
}

dvrDevice* createPanasonicMjpegCamera(char const*, void*)
{
    return new dvrCamera_panasonic_mjpeg();
}

namespace {

dvr::DeviceAdder const
    s_panasonicAdder(PeripheralFactory<dvrDevice>(0, "panasonic", "Panasonic camera", &createPanasonicCamera, nullptr,
                                                  nullptr, dvr::Cameraness::IsCamera, dvr::DeviceCategory::IPCamera));
dvr::DeviceAdder const s_panasonicMjpegAdder(
    PeripheralFactory<dvrDevice>(0, "panasonic_mjpeg", "Panasonic MJPEG camera", &createPanasonicMjpegCamera, nullptr,
                                 nullptr, dvr::Cameraness::IsCamera, dvr::DeviceCategory::IPCamera));

} // namespace
