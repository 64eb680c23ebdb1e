// The brand flags and the names built on the brand: the product's and the reseller's home pages,
// this recorder's display name and the desktop user interface's name.
#pragma once

#include "text/ustring.h"

#include <cstddef>
#include <map>

// The brand flag under key (keys compared byte for byte); false when the brand has none. The flags
// are read from the brand file's contents as the built-in resources loaded them, on the first call,
// and do not change afterwards. Any thread.
bool getBrandBool(dvr::UString const& key);

// The brand text "homepage".
dvr::UString getProductHomeSite();
// The reseller's home page when the brand flag "showresellerhomepage" is on: the brand text
// "resellerhomepage" (empty when the installation's brand has none); otherwise the empty text.
dvr::UString getResellerHomeSite();
// The global setting "recordername"; the empty text while the global settings do not exist.
dvr::UString getRecorderName();
// The name of the desktop user interface: "YRA".
dvr::UString getUIName();

namespace dvr {

// Adds to table every member of the JSON object in the length bytes of text whose value is a JSON
// boolean and whose name is valid UTF-8; a key present already takes the new value. Comments are
// allowed. Text that is not JSON adds nothing. Never throws or logs.
void parseBrandConfig(std::map<UString, bool>& table, char const* text, std::size_t length);

} // namespace dvr
