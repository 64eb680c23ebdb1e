// httpXml::getDeviceClass: the class by which the settings menu groups the devices of a type.
#pragma once

#include "text/ustring.h"

class dvrDevice;
template <typename T> class PeripheralFactory;

namespace httpXml {

// "captureboard" for a capture board type, "iodevice" for an I/O device type, "remote" for a
// connection to another recorder; the empty text for every other category and for a null type.
// Any thread.
dvr::UString getDeviceClass(PeripheralFactory<dvrDevice> const* type);

} // namespace httpXml
