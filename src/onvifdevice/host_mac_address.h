// dvr::hostMacAddress: the host's network hardware address as the ONVIF device service reports it.
#pragma once

#include "text/ustring.h"

#include <string>

namespace dvr {

// The address of the first interface under netFolder (normally "/sys/class/net"; tests give a tree
// of their own), in name order, that is not "lo" nor a "ppp" link and whose "address"
// file's first line gives six colon-separated hexadecimal bytes not beginning 00:00:00 or ff:ff:ff:
// six two-digit lower-case bytes with colons. "00:00:00:00:00:00" when none qualifies or the folder
// cannot be read. Any thread.
UString hostMacAddress(std::string const& netFolder = "/sys/class/net");

} // namespace dvr
