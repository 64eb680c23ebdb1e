// The ITX camera: its templates, fixed stream path and registration.
#include "cameras/camera_itx.h"

#include "devices/type_registry.h"
#include "objects/setting_set.h"

using dvr::US;
using dvr::UString;

void addItxTemplates(dvrURLTemplate& camera)
{
    UString const none;
    camera.addTemplate(US("base"), US("http://[*user*]:[*password*]@[host]:[port]"), none, none);
    camera.addTemplate(US("baseimage"), US("[#base]/cgi-bin/image_adjust"), none, none);
    camera.addTemplate(US("basefunc"), US("[#base]/cgi-bin/set_camfunc"), none, none);
    struct Api {
        char const* name;
        char const* api;
    };
    Api const apis[] = {
        {"getcamsetup", "get_setup.video.camera"},     {"setcamsetup", "set_setup.video.camera"},
        {"getsetup", "get_setup.video.codec"},         {"setsetup", "set_setup.video.codec"},
        {"getrtpsetup", "get_setup.network.rtp"},      {"setrtpsetup", "set_setup.network.rtp"},
        {"getportsetup", "get_setup.network.service"}, {"setportsetup", "set_setup.network.service"},
    };
    for (Api const& api : apis)
        camera.addTemplate(UString::fromASCII(api.name),
                           US("[#base]/cgi-bin/action.fcgi?api=") + UString::fromASCII(api.api), none, none);
    camera.addTemplate(US("rtsp_setup"), none, none, US("[#setsetup]&codec0=h264&vin=2560x1440"));

    dvrSettingSet& s = *camera.getSettingSet();
    s.setSn(US("rtsp_path"), US("live/main"));
    s.setVisible(US("rtsp_path"), false);
    s.setVisible(US("rtsp_setup_path"), false);
}

dvrCamera_itx::dvrCamera_itx() : dvrObject(nullptr), dvrCamera_RTP(nullptr), dvrURLTemplate(), dvrCamera_RTSP()
{
    addItxTemplates(*this);
}

dvrCamera_itx::~dvrCamera_itx()
{
    deinit();
}

UString dvrCamera_itx::getType() const
{
    return US("itx");
}

dvrDevice* createItxCamera(char const*, void*)
{
    return new dvrCamera_itx();
}

namespace {

dvr::DeviceAdder const s_itxAdder(PeripheralFactory<dvrDevice>(0, "itx", "ITX camera", &createItxCamera, nullptr,
                                                               nullptr, dvr::Cameraness::IsCamera,
                                                               dvr::DeviceCategory::IPCamera));

} // namespace
