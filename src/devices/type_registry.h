// The registries of device types and dome protocol types, and dvr::DeviceAdder, the static object
// through which drivers register their device types before main runs.
#pragma once

#include "devices/peripheral_factory.h"

#include <vector>

class dvrDevice;
class dvrDome;

using DeviceTypeList = std::vector<PeripheralFactory<dvrDevice>>;
using DomeTypeList = std::vector<PeripheralFactory<dvrDome>>;

// The device type registry.
//
// Built-in records are registered by static objects before main runs, on one thread; plug-ins add
// records later on the main thread. Records are never removed or changed, except that a driver's
// record replaces the built-in placeholder of its key (addDeviceType). getSupportedDevices and
// getDeviceType hand out a reference and a pointer into the list, valid until the next registration:
// use them on the main thread (or before main). Other threads use the lookups that answer values
// (getDeviceTypeId, getSupportedDevicesAvailableToUser), which a registration cannot disturb.

// Appends a copy of the record and sorts the list for display again (addDeviceType).
void registerDeviceType(PeripheralFactory<dvrDevice> record);

// The list in display order; created empty on first use, so registrations of any source file may
// run during static initialisation in any order.
DeviceTypeList const& getSupportedDevices();

// The first record in list order whose type key equals the key byte for byte; null when none does.
PeripheralFactory<dvrDevice> const* getDeviceType(dvr::UString const& typeKey);

// The type id of the first record with this type key (dvr::deviceTypeId of its key); 0 when no
// record has the key.
int getDeviceTypeId(dvr::UString const& typeKey);

// Whether the first record with this type key makes devices that are themselves cameras; false when
// no record has the key.
bool isCameraDeviceType(dvr::UString const& typeKey);

// A copy of the list in list order without the records of the single capture board models: a key
// that contains "zived", "xed" or "hdcap" is left out, except the generic key "zived" itself. The
// types a user picks from.
DeviceTypeList getSupportedDevicesAvailableToUser();

// The dome protocol registry, filled on first use in its fixed order and never changed: "pelcod",
// "pelcop", "americandynamics", "jvc", "network", "panasonic-conventional". Any thread.
DomeTypeList const& getSupportedDomes();

namespace dvr {

// The registration objects of device types. Drivers define one global instance per record, or one
// per group of records with a registration function.
class DeviceAdder {
public:
    // Registers a copy of the record.
    explicit DeviceAdder(PeripheralFactory<dvrDevice> const& record);
    // Calls registration once with registerDeviceType; it registers any number of records through it.
    explicit DeviceAdder(void (*registration)(void (*)(PeripheralFactory<dvrDevice>)));
};

// The algorithms behind the registry, for any list.

// Appends the record, then orders the whole list by display name (untranslated, compared with the
// C library's collation of the moment, wcscoll; equal names in no particular order) and then,
// stably, by sort key ascending. So the order follows the collation in force at the latest
// addition: the built-in records are sorted under the "C" locale, in which "%" comes before letters.
// A record with a creator takes the place of a listed record of the same key without one (the
// built-in placeholder of a driver); a record without a creator is dropped when one of its key with
// a creator is listed. Other records of a key already listed are kept beside it.
void addDeviceType(DeviceTypeList& list, PeripheralFactory<dvrDevice> record);

// The first record of the list whose type key equals the key; null when none does.
PeripheralFactory<dvrDevice> const* findDeviceType(DeviceTypeList const& list, UString const& typeKey);

// The records a user may pick from, as getSupportedDevicesAvailableToUser.
DeviceTypeList devicesAvailableToUser(DeviceTypeList const& list);

// The 16-bit type id of a key, the base of the numeric ids of devices of the type: the XOR of the
// 16-bit words made of each byte of the key's 8-bit form and the byte after it (the last one with
// the terminating 0), the second byte taken as a signed byte (0x80 and above set the whole high
// byte), read as a signed 16-bit value. "rtsp" gives 1399, "client" 6522; the empty key gives 0.
int deviceTypeId(UString const& typeKey);

} // namespace dvr
