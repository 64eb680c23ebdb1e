// The Samsung camera: its profile setting, stream template, command templates and registration.
#include "cameras/camera_samsung.h"

#include "devices/type_registry.h"
#include "objects/setting_set.h"

#include <wx/intl.h>

using dvr::US;
using dvr::UString;

dvrCamera_samsung::dvrCamera_samsung() : dvrObject(nullptr), dvrCamera_RTP(nullptr), dvrURLTemplate(), dvrCamera_RTSP()
{
    dvrSettingSet& s = *getSettingSet();
    s.addToGroup(US("grp_connection"), US("samsung_profile"), UString::fromWX(wxGetTranslation("Profile number")),
                 UString(), {DVR_NUMBER, DVR_VALUE_INT}, dvrSetting::Limits{1, 10}, 0);
    s.setIn(US("samsung_profile"), 2);
    s.setVisible(US("rtsp_path"), false);
    s.setVisible(US("port"), true);

    addTemplate(US("rtsp_uri"), US("rtsp://[host]:[rtsp_port]/profile[samsung_profile]/media.smp"), {}, {});
    addTemplate(US("httpbase"), {}, {}, US("http://[*user*]:[*password*]@[host]:[port]"));
    addTemplate(US("ptz1"), {}, {}, US("[#httpbase]/cgi-bin/ptzmove.cgi?pan=[rt_pan]&tilt=[rt_tilt]&z=[rt_zoom]"));
    addTemplate(US("setpreset"), {}, {}, US("[#httpbase]/cgi-bin/ptz.cgi?savepresetno=[rt_preset]"));
    addTemplate(US("gotopreset"), {}, {}, US("[#httpbase]/cgi-bin/ptz.cgi?movepresetno=[rt_preset]"));

    s.setIn(US("rt_pan_scale"), 6);
    s.setIn(US("rt_tilt_scale"), 6);
    s.setIn(US("rt_zoom_scale"), 4);
}

dvrCamera_samsung::~dvrCamera_samsung()
{
    deinit();
}

UString dvrCamera_samsung::getType() const
{
    return US("samsung");
}

dvrDevice* createSamsungCamera(char const*, void*)
{
    return new dvrCamera_samsung();
}

namespace {

dvr::DeviceAdder const s_samsungAdder(PeripheralFactory<dvrDevice>(0, "samsung", "Samsung camera", &createSamsungCamera,
                                                                   nullptr, nullptr, dvr::Cameraness::IsCamera,
                                                                   dvr::DeviceCategory::IPCamera));

} // namespace
