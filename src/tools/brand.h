// The brand values: what differs between brands of the same program (product name, home page,
// configuration folder name), read from the brand file "brand.json" in the resources folder.
#pragma once

#include "text/ustring.h"

#include <cstddef>
#include <map>

class wxString;

// The brand text under key (keys compared byte for byte: exact and case-sensitive); the empty text
// when the brand has no such text. The brand file of the installation in force is read on the first
// call and its values do not change afterwards; the reference stays valid until the program ends.
// A missing or unreadable brand file, or one that is not JSON, gives no values. Any thread.
dvr::UString const& getBrandString(dvr::UString const& key);

// A copy of the brand text "productname"; the empty text when the brand has none.
dvr::UString getProductName();

// The executable's file name without its last character when that is a lower-case "d" ("voreltd"
// gives "vorelt"), otherwise the name unchanged; an empty name stays empty.
wxString extractProductFromBinaryName(wxString const& name);

namespace dvr {

// Adds to table every member of the JSON object in the length bytes of text whose value is a JSON
// string and whose name and value are valid UTF-8; a key present already takes the new value, keys
// the text lacks keep theirs. Comments (// and /* */) are allowed wherever white space is. Text that
// is not JSON, members of other types and a top-level value that is not an object add nothing. Never
// throws or logs.
void parseBrandConfig(std::map<UString, UString>& table, char const* text, std::size_t length);

} // namespace dvr
