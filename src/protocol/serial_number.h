// The serial number by which this recorder's peers know it over the recorder protocol.
#pragma once

#include <cstdint>

namespace dvr::protocol {

// This recorder's serial number, the one number every path reports to other recorders and searchers:
// the LAN discovery answer, the "getserialnumber" request and the "identifyclient" line of a link.
// Peers keep it as the link's "sernr", find the link by it in later searches and remove the entities
// mirrored from this recorder by it, so it is the host number of the entity ids (dvr::LocalHost),
// a thread's override included. Any thread.
std::int32_t serialNumber();

} // namespace dvr::protocol
