// The GSP camera: its templates, settings and registration.
#include "cameras/camera_gsp.h"

#include "devices/type_registry.h"
#include "objects/setting_set.h"

using dvr::US;
using dvr::UString;

// Sets up a GSP camera on top of the RTSP camera by registering its URL templates and settings
// during construction; the base class streams and sends the commands. The three commands go to one
// CGI address and differ only in the last parameter. The adder at the end ties the creator to the
// type key.
void addGspTemplates(dvrURLTemplate& camera)
{
    UString const none;
    camera.addTemplate(US("base"), US("http://[*user*]:[*password*]@[host]:[port]"), none, none);
    camera.modifyTemplate(US("rtsp_uri"), US("rtsp://[host]:[rtsp_port]/"), none, none);
    // One request carries all three axes, so this camera registers no "ptz2".
    camera.addTemplate(US("ptz1"), none, none,
                       US("[#base]/enc-cgi/ptz/ptz2.cgi?ptzid=1&cpantiltzoommove=[rt_pan],[rt_tilt],[rt_zoom]"));
    camera.addTemplate(US("setpreset"), none, none,
                       US("[#base]/enc-cgi/ptz/ptz2.cgi?ptzid=1&storedevicepreset=[rt_preset]"));
    camera.addTemplate(US("gotopreset"), none, none,
                       US("[#base]/enc-cgi/ptz/ptz2.cgi?ptzid=1&gotodevicepreset=[rt_preset]"));
    dvrSettingSet& s = *camera.getSettingSet();
    s.setVisible(US("port"), true);
    s.setVisible(US("rtsp_path"), false);
    for (char const* scale : {"rt_pan_scale", "rt_tilt_scale", "rt_zoom_scale"})
        s.setIn(UString::fromASCII(scale), 100);
}

dvrCamera_gsp::dvrCamera_gsp() : dvrObject(nullptr), dvrCamera_RTP(nullptr), dvrURLTemplate(), dvrCamera_RTSP()
{
    addGspTemplates(*this);
}

dvrCamera_gsp::~dvrCamera_gsp()
{
    // Has to run here, while virtual calls still reach this class; in a base destructor they no
    // longer would.
    deinit();
}

UString dvrCamera_gsp::getType() const
{
    return US("gsp");
}

dvrDevice* createGspCamera(char const*, void*)
{
    return new dvrCamera_gsp();
}

namespace {

// Constructed during static initialisation. The key has to stay the same text as getType answers.
dvr::DeviceAdder const s_gspAdder(PeripheralFactory<dvrDevice>(0, "gsp", "GSP camera", &createGspCamera, nullptr,
                                                               nullptr, dvr::Cameraness::IsCamera,
                                                               dvr::DeviceCategory::IPCamera));

} // namespace
