// PeripheralFactory: the registration record of one device type or dome protocol type.
#pragma once

#include "text/ustring.h"

#include <wx/string.h>

#include <cstdint>

class dvrCamera;

namespace dvr {

// Whether the object a device type's creator makes is at the same time a camera (a network camera
// driver, whose device object is itself the camera).
enum class Cameraness : int {
    NotCamera = 0,
    IsCamera = 1,
};

// The group a device type is shown in.
enum class DeviceCategory : std::int32_t {
    CaptureBoard = 0, // local capture hardware
    IODevice = 1,     // I/O units and serial links
    IPCamera = 2,     // network camera drivers
    Remote = 3,       // connections to other systems
    Dome = 4,         // dome protocols
    Service = 5,      // servers the recorder itself offers
};

// The text shown for a display name: displayName translated, every "%s" in it replaced by the
// product name and "%%" by "%". Any other "%" stays as it is, so a name from a plug-in file cannot
// act as a format of its own.
wxString peripheralDisplayName(wxString const& displayName);

} // namespace dvr

// The record of one type the recorder can drive: a device type (T = dvrDevice) or a dome protocol
// (T = dvrDome). A plain value, copied member by member; the registries (devices/type_registry.h) own
// their records by value.
template <typename T> class PeripheralFactory {
public:
    // Makes an object of the type, owned by the caller, or null. Given the type key as 8-bit text
    // and the record's user data.
    using Creator = T* (*)(char const* typeKey, void* userData);
    // Makes one camera channel of such a device, owned by the caller, or null.
    using CameraCreator = dvrCamera* (*)(T* device);

    // typeKey is ASCII (bytes above 0x7F give the empty key); displayName is 8-bit text in the C
    // library locale's encoding, an untranslated message that may hold one "%s" for the product
    // name. isCamera is set exactly when cameraness is IsCamera.
    PeripheralFactory(std::int32_t sortKey, char const* typeKey, char const* displayName, Creator creator,
                      CameraCreator cameraCreator, void* userData, dvr::Cameraness cameraness,
                      dvr::DeviceCategory category)
        : typeKey(dvr::UString::fromASCII(typeKey != nullptr ? typeKey : "")), sortKey(sortKey), creator(creator),
          cameraCreator(cameraCreator), userData(userData), isCamera(cameraness == dvr::Cameraness::IsCamera),
          category(category), displayName(displayName != nullptr ? displayName : "")
    {
    }

    // The display name translated and filled with the product name: the text shown to users.
    wxString getName() const { return dvr::peripheralDisplayName(displayName); }

    // The persistent identity of the type, matched byte for byte.
    dvr::UString typeKey;
    // Display group: lower values are listed first (-10 for "client", "rtsp" and "onvif", else 0).
    std::int32_t sortKey = 0;
    // May be null (the "network" dome, and records whose driver is not linked in).
    Creator creator = nullptr;
    // Null for types whose devices bring no cameras this way.
    CameraCreator cameraCreator = nullptr;
    // Passed unchanged to the creator.
    void* userData = nullptr;
    bool isCamera = false;
    dvr::DeviceCategory category = dvr::DeviceCategory::Service;
    // Untranslated.
    wxString displayName;
};
