// The Lilin camera: ONVIF with its dome driven through the camera's HTTP commands.
#include "cameras/camera_lilin.h"

#include "devices/type_registry.h"
#include "objects/setting_set.h"
#include "tools/command.h"

using dvr::US;
using dvr::UString;

dvrCamera_lilin::dvrCamera_lilin() : dvrObject(nullptr), dvrCamera_RTP(nullptr), dvrURLTemplate(), dvrCamera_onvif()
{
    addTemplate(US("base"), US("http://[*user*]:[*password*]@[host]:[port]"), {}, {});
    addTemplate(US("ptz1"), {}, {}, US("[#base]/control?rpan=[rt_pan]&rtilt=[rt_tilt]&rzoom=[rt_zoom]"));
    addTemplate(US("ptzstop"), {}, {}, US("[#base]/control?stop=1"));
    addTemplate(US("setpreset"), {}, {}, US("[#base]/ptzpreset?set_preset=[rt_preset]"));
    addTemplate(US("gotopreset"), {}, {}, US("[#base]/ptzpreset?goto_preset=[rt_preset]"));
    dvrSettingSet& s = *getSettingSet();
    for (char const* name : {"rt_pan_scale", "rt_tilt_scale", "rt_zoom_scale"})
        s.setIn(UString::fromASCII(name), 7);
    s.setIn(US("domezspeed"), -s.getI(US("domezspeed")));
}

dvrCamera_lilin::~dvrCamera_lilin()
{
    deinit();
}

UString dvrCamera_lilin::getType() const
{
    return US("lilin");
}

bool dvrCamera_lilin::doDomeCommand(dvrCommand const& command)
{
    return dvrCamera_RTSP::doDomeCommand(command);
}

dvrDevice* createLilinCamera(char const*, void*)
{
    return new dvrCamera_lilin();
}

namespace {

dvr::DeviceAdder const s_lilinAdder(PeripheralFactory<dvrDevice>(0, "lilin", "Lilin camera", &createLilinCamera,
                                                                 nullptr, nullptr, dvr::Cameraness::IsCamera,
                                                                 dvr::DeviceCategory::IPCamera));

} // namespace
