// The Brickcom camera: its templates, settings and registration.
#include "cameras/camera_brickcom.h"

#include "devices/type_registry.h"
#include "objects/setting_set.h"

using dvr::US;
using dvr::UString;

// Sets up a Brickcom camera on top of the RTSP camera: the constructor registers URL templates and
// settings once, and the base class does the streaming and sends the commands. The command
// templates all begin with [#base], so host, port and login are spelled out in one place. The
// adder at the end of the file makes the creator known under the type key.
void addBrickcomTemplates(dvrURLTemplate& camera)
{
    UString const none;
    camera.addTemplate(US("base"), US("http://[*user*]:[*password*]@[host]:[port]"), none, none);
    // Changed rather than added, since the RTSP base, constructed earlier, already brings this
    // template.
    camera.modifyTemplate(US("rtsp_uri"), US("rtsp://[host]:[rtsp_port]/channel1"), none, none);
    camera.addTemplate(US("ptz1"), none, none, US("[#base]/cgi-bin/ptz.cgi?continuouspantiltmove=[rt_pan],[rt_tilt]"));
    camera.addTemplate(US("ptz2"), none, none, US("[#base]/cgi-bin/ptz.cgi?continuouszoommove=[rt_zoom]"));
    camera.addTemplate(US("setpreset"), none, none,
                       US("[#base]/cgi-bin/ptzconfig.cgi?setserverpresetname=[rt_preset]"));
    camera.addTemplate(US("gotopreset"), none, none, US("[#base]/cgi-bin/ptz.cgi?gotoserverpresetname=[rt_preset]"));
    dvrSettingSet& s = *camera.getSettingSet();
    s.setVisible(US("port"), true);
    s.setVisible(US("rtsp_path"), false);
    for (char const* scale : {"rt_pan_scale", "rt_tilt_scale", "rt_zoom_scale"})
        s.setIn(UString::fromASCII(scale), 100);
}

// The first three names are virtual bases, which C++ lets the most derived class construct, so the
// arguments given here are the ones that count.
dvrCamera_brickcom::dvrCamera_brickcom()
    : dvrObject(nullptr), dvrCamera_RTP(nullptr), dvrURLTemplate(), dvrCamera_RTSP()
{
    addBrickcomTemplates(*this);
}

dvrCamera_brickcom::~dvrCamera_brickcom()
{
    deinit();
}

UString dvrCamera_brickcom::getType() const
{
    return US("brickcom");
}

dvrDevice* createBrickcomCamera(char const*, void*)
{
    return new dvrCamera_brickcom();
}

namespace {

// The key has to stay the same text as getType answers.
dvr::DeviceAdder const
    s_brickcomAdder(PeripheralFactory<dvrDevice>(0, "brickcom", "Brickcom camera", &createBrickcomCamera, nullptr,
                                                 nullptr, dvr::Cameraness::IsCamera, dvr::DeviceCategory::IPCamera));

} // namespace
