// The Lonix camera: the RTSP camera with a hidden path, and its registration.
#include "cameras/camera_lonix.h"

#include "devices/type_registry.h"
#include "objects/setting_set.h"

using dvr::US;
using dvr::UString;

dvrCamera_lonix::dvrCamera_lonix() : dvrObject(nullptr), dvrCamera_RTP(nullptr), dvrURLTemplate(), dvrCamera_RTSP()
{
    getSettingSet()->setVisible(US("rtsp_path"), false);
}

dvrCamera_lonix::~dvrCamera_lonix()
{
    deinit();
}

UString dvrCamera_lonix::getType() const
{
    return US("lonix");
}

dvrDevice* createLonixCamera(char const*, void*)
{
    return new dvrCamera_lonix();
}

namespace {

dvr::DeviceAdder const s_lonixAdder(PeripheralFactory<dvrDevice>(0, "lonix", "Lonix camera", &createLonixCamera,
                                                                 nullptr, nullptr, dvr::Cameraness::IsCamera,
                                                                 dvr::DeviceCategory::IPCamera));

} // namespace
