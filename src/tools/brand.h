// The brand values: what differs between brands of the same program (product name, home page,
// configuration folder name), read from the brand file "brand.json" in the resources folder.
#pragma once

#include "text/ustring.h"

#include <cstddef>
#include <map>
#include <optional>
#include <string>

class wxString;

// The brand text under key (keys compared byte for byte: exact and case-sensitive); the empty text
// when the brand has no such text. The brand file of the installation in force (the checked copy the
// application hands over with dvr::useBrandFileContents, else the file on disk) is read on the first
// call and its values do not change afterwards; the reference stays valid until the program ends.
// A missing or unreadable brand file, or one that is not JSON, gives no values. Any thread.
dvr::UString const& getBrandString(dvr::UString const& key);

// A copy of the brand text "productname"; the empty text when the brand has none.
dvr::UString getProductName();

// The executable's file name without its last character when that is a lower-case "d" ("voreltd"
// gives "vorelt"), otherwise the name unchanged; an empty name stays empty.
wxString extractProductFromBinaryName(wxString const& name);

namespace dvr {

// From the call on, the brand texts are read from contents, the brand file's bytes as the
// application's built-in resources read them and check their signature, instead of from the brand
// file on disk; nothing (std::nullopt) goes back to the file on disk, which tools and tests without
// the application's resources use. The brand texts and the path table are built again, from the
// new source, on their next lookup (references handed out before stay valid). Meant for the start-up,
// before other threads look up brand texts or paths, and for tests.
void useBrandFileContents(std::optional<std::string> contents);

// Adds to table every member of the JSON object in the length bytes of text whose value is a JSON
// string and whose name and value are valid UTF-8; a key present already takes the new value, keys
// the text lacks keep theirs. Comments (// and /* */) are allowed wherever white space is. Text that
// is not JSON, members of other types and a top-level value that is not an object add nothing. Never
// throws or logs.
void parseBrandConfig(std::map<UString, UString>& table, char const* text, std::size_t length);

} // namespace dvr
