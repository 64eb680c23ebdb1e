// dvrCoreDeviceLookups: every lookup of a device or camera among the core's containers.
#pragma once

#include "runtime/shared_object.h"
#include "text/ustring.h"

#include <optional>
#include <string>
#include <vector>

class dvrCamera;
class dvrCore;
class dvrDevice;
class dvrDevice_client;

template <typename T> class PeripheralFactory;

// The device and camera lookups of the core (dvrCore), which owns them. They hold no state and take
// no lock of their own: each reads a snapshot of the core's device or camera container (whose handles
// never change and keep their objects alive), so any thread may ask. Without the containers (during
// the core's construction and destruction) they answer empty results.
class dvrCoreDeviceLookups {
public:
    // Lists of the containers' snapshots: they never change and keep their objects alive.
    using CameraList = std::vector<dvrSharedObject<dvrCamera>>;
    using DeviceList = std::vector<dvrSharedObject<dvrDevice>>;

    explicit dvrCoreDeviceLookups(dvrCore const& core) : core(core) {}

    // The camera answering to the name (UUID text or legacy name).
    dvrSharedObject<dvrCamera> getCamera(dvr::UString const& name) const;
    // The camera of this name on the device of this name (also by its "original" name on a remote
    // recorder); an empty device name is the plain lookup.
    dvrSharedObject<dvrCamera> getCamera(dvr::UString const& name, dvr::UString const& deviceName) const;
    // A snapshot of the camera list; empty handle without a camera container.
    dvrSharedObject<CameraList const> getCameras() const;
    // Appends the listed cameras that are not cameras of a remote recorder, in list order.
    void getLocalCameras(CameraList* cameras) const;
    // The cameras by label, digit runs compared as numbers and case ignored; equal labels in reverse
    // list order.
    CameraList getCamerasAlphabetically() const;
    // The first camera whose getDeviceID and getChannel are these.
    dvrSharedObject<dvrCamera> findCamera(int deviceId, int channel) const;
    // The first camera whose "host" is exactly this text.
    dvrSharedObject<dvrCamera> getCameraByIp(dvr::UString const& host) const;
    // The cameras of the device of this name (by its numeric id); empty when there is no such device.
    CameraList getCamerasByDevice(dvr::UString const& deviceName) const;
    // The same by the device's numeric id; -1 gives every listed camera.
    CameraList getCamerasByDevice(int deviceId) const;
    // The camera's "number"; the site (the link's "sitenumber" for a remote recorder's camera, else
    // the global "sitenumber") into site when given. -1, site untouched, for a null camera.
    int getCameraNumber(dvrCamera const* camera, int* site) const;
    // The camera of that number in that site. Direction 0: exact match only. Positive: the exact
    // match, else the next higher number, wrapping to the lowest; negative: the exact match, else the
    // next lower, wrapping to the highest. number becomes the found camera's number.
    dvrSharedObject<dvrCamera> getCameraByNumber(int& number, int site, int direction) const;
    // The camera of exactly that number in that site.
    dvrSharedObject<dvrCamera> getCameraByNumber(int number, int site) const;

    // The device answering to the name (UUID text or legacy name).
    dvrSharedObject<dvrDevice> getDevice(dvr::UString const& name) const;
    // The device at the 0-based list position; empty past the end.
    dvrSharedObject<dvrDevice> getDevice(unsigned position) const;
    // A snapshot of the device list; empty handle without a device container.
    dvrSharedObject<DeviceList const> getDevices() const;
    // The devices whose type key is the record's, in list order.
    DeviceList getDevices(PeripheralFactory<dvrDevice> const* record) const;
    dvrSharedObject<dvrDevice> getDeviceByType(std::string const& typeKey) const;
    // The first device whose numeric id ("ID") is this.
    dvrSharedObject<dvrDevice> findDevice(int id) const;
    DeviceList getDevicesAlphabetically() const;
    std::vector<dvrSharedObject<dvrDevice_client>> getClientDevices() const;
    // The link to the recorder of that serial number that is best connected (and has the named
    // camera, which adds 5 to its score); the first wins among equals. For this recorder's own serial
    // only a link that has the named camera can win, and never when the camera is one of ours.
    dvrSharedObject<dvrDevice> findClientBySerialNumber(int serial,
                                                        std::optional<dvr::UString> const& cameraName) const;

private:
    dvrCore const& core;
};
