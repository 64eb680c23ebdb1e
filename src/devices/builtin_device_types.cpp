// The records of the device types the daemon drives, registered before main runs.
//
// FIXME: the drivers live in their own areas. Until a driver is linked in, its record stands here
// without creators, so that configured devices of the type keep their key, their type id and their
// place in the lists. A driver that brings its own dvr::DeviceAdder replaces its line's record
// (addDeviceType), so programs and tests without the driver still know the type.
#include "devices/type_registry.h"

#include <cstddef>

namespace {

using dvr::Cameraness;
using dvr::DeviceCategory;

struct BuiltinType {
    std::int32_t sortKey;
    char const* key;
    char const* displayName;
    Cameraness cameraness;
    DeviceCategory category;
};

constexpr BuiltinType s_builtinTypes[] = {
    // Network camera drivers: the device object is itself the camera.
    {-10, "rtsp", "Generic RTSP camera", Cameraness::IsCamera, DeviceCategory::IPCamera},
    {-10, "onvif", "ONVIF camera", Cameraness::IsCamera, DeviceCategory::IPCamera},
    {0, "axis", "Axis camera", Cameraness::IsCamera, DeviceCategory::IPCamera},
    {0, "axismjpeg", "Axis MJPEG camera", Cameraness::IsCamera, DeviceCategory::IPCamera},
    {0, "mobotix", "Mobotix camera", Cameraness::IsCamera, DeviceCategory::IPCamera},
    {0, "arecont", "Arecont camera", Cameraness::IsCamera, DeviceCategory::IPCamera},
    {0, "iqeye", "IQEye camera", Cameraness::IsCamera, DeviceCategory::IPCamera},
    {0, "pelco", "Pelco Spectra", Cameraness::IsCamera, DeviceCategory::IPCamera},
    {0, "panasonic", "Panasonic camera", Cameraness::IsCamera, DeviceCategory::IPCamera},
    {0, "panasonic_mjpeg", "Panasonic MJPEG camera", Cameraness::IsCamera, DeviceCategory::IPCamera},
    {0, "itx", "ITX camera", Cameraness::IsCamera, DeviceCategory::IPCamera},
    {0, "vlxkam", "Vlxkam camera", Cameraness::IsCamera, DeviceCategory::IPCamera},
    {0, "hikvisionanpr", "Hikvision ANPR camera", Cameraness::IsCamera, DeviceCategory::IPCamera},
    {0, "gsp", "GSP camera", Cameraness::IsCamera, DeviceCategory::IPCamera},
    {0, "brickcom", "Brickcom camera", Cameraness::IsCamera, DeviceCategory::IPCamera},
    {0, "lonix", "Lonix camera", Cameraness::IsCamera, DeviceCategory::IPCamera},
    {0, "lilin", "Lilin camera", Cameraness::IsCamera, DeviceCategory::IPCamera},
    {0, "samsung", "Samsung camera", Cameraness::IsCamera, DeviceCategory::IPCamera},
    {0, "sonyrtsp", "Sony RTSP camera", Cameraness::IsCamera, DeviceCategory::IPCamera},
    {0, "sony", "Sony camera", Cameraness::IsCamera, DeviceCategory::IPCamera},
    {0, "sonymjpeg", "Sony MJPEG camera", Cameraness::IsCamera, DeviceCategory::IPCamera},
    // Local capture (the board models follow below).
    {0, "v4l", "Video4Linux", Cameraness::NotCamera, DeviceCategory::CaptureBoard},
    // I/O units and serial links.
    {0, "modbus", "Modbus", Cameraness::NotCamera, DeviceCategory::IODevice},
    {0, "vlxdio", "Vlxdio", Cameraness::NotCamera, DeviceCategory::IODevice},
    {0, "mervicacruise", "Mervica cruise", Cameraness::NotCamera, DeviceCategory::IODevice},
    {0, "alarmsource", "Alarm Source", Cameraness::NotCamera, DeviceCategory::IODevice},
    {0, "ipserial", "IP serial device", Cameraness::NotCamera, DeviceCategory::IODevice},
    {0, "serialpassthrough", "Serial port passthrough", Cameraness::NotCamera, DeviceCategory::IODevice},
    // Connections to other systems.
    {-10, "client", "%s Server", Cameraness::NotCamera, DeviceCategory::Remote},
    {0, "reverse_client", "Reverse remote connection", Cameraness::NotCamera, DeviceCategory::Remote},
    {0, "interviewclient", "interVIEW client", Cameraness::NotCamera, DeviceCategory::Remote},
    {0, "schneiderintercom", "Schneider Intercom client", Cameraness::NotCamera, DeviceCategory::Remote},
    {0, "gorabposserver", "GORAB Point of Sales server", Cameraness::NotCamera, DeviceCategory::Remote},
    {0, "genericposserver", "Epson TM-T88IV Point of Sales server", Cameraness::NotCamera, DeviceCategory::Remote},
    {0, "genericposserver2", "Generic Point of Sales server", Cameraness::NotCamera, DeviceCategory::Remote},
    // Servers the recorder offers.
    {0, "httpserver", "Web server", Cameraness::NotCamera, DeviceCategory::Service},
    {0, "smtpserver", "SMTP alarm receiver", Cameraness::NotCamera, DeviceCategory::Service},
    {0, "onvifdevice", "ONVIF server", Cameraness::NotCamera, DeviceCategory::Service},
    {0, "rtspserver", "RTSP server", Cameraness::NotCamera, DeviceCategory::Service},
};

// The capture board models in model order (0 to 16), all shown under one name.
constexpr char const* s_boardModels[] = {
    "zived50",   "zived100",  "zived200",      "xed4010",    "xed4020",   "xed4040",
    "hdcap30v",  "hdcap60v",  "hdcap120s",     "hdcap240s",  "hdcap270s", "zived100e",
    "zived200e", "zived400e", "zived400ef-lp", "zived800ef", "zived",
};

void registerBuiltinTypes(void (*add)(PeripheralFactory<dvrDevice>))
{
    for (BuiltinType const& type : s_builtinTypes)
        add(PeripheralFactory<dvrDevice>(type.sortKey, type.key, type.displayName, nullptr, nullptr, nullptr,
                                         type.cameraness, type.category));
}

void registerBoardModels(void (*add)(PeripheralFactory<dvrDevice>))
{
    for (char const* model : s_boardModels)
        add(PeripheralFactory<dvrDevice>(0, model, "Durare Capture Device", nullptr, nullptr, nullptr,
                                         Cameraness::NotCamera, DeviceCategory::CaptureBoard));
}

dvr::DeviceAdder const s_builtinTypesAdder(&registerBuiltinTypes);
dvr::DeviceAdder const s_boardModelsAdder(&registerBoardModels);

} // namespace
