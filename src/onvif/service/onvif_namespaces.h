// The namespace names of the ONVIF services and schema, as ONVIF publishes them.
#pragma once

#include "xml/namespace_names.h"

namespace dvr::onvifns {

// Every envelope of the ONVIF services declares these with the prefixes named beside them.
inline constexpr char device[] = "http://www.onvif.org/ver10/device/wsdl"; // "tds"
inline constexpr char media[] = "http://www.onvif.org/ver10/media/wsdl";   // "trt"
inline constexpr char schema[] = "http://www.onvif.org/ver10/schema";      // "tt"
inline constexpr char ptz[] = "http://www.onvif.org/ver20/ptz/wsdl";       // "tptz"
inline constexpr char events[] = "http://www.onvif.org/ver10/events/wsdl"; // "tev"
inline constexpr char error[] = "http://www.onvif.org/ver10/error";        // "ter"

static_assert(sizeof(schema) == sizeof(xmlns::onvifSchema), "one ONVIF schema namespace");

} // namespace dvr::onvifns
