// analytics::Type: the four kinds of analytics object, their type keys and their shown names.
#pragma once

#include "text/ustring.h"

#include <cstdint>
#include <vector>

namespace analytics {

// The kinds of analytics object; None for anything else. Stored as these numbers.
enum class Type : std::int32_t {
    None = 0,
    MotionDetector = 1,
    MotionAnalyzer = 2,
    TripWire = 3,
    TamperDetector = 4,
};

// The kind named by a type key, compared byte for byte: "motiondetector", "motionanalyzer",
// "tripwire" or "tamperdetector"; None for any other text, the empty one included.
Type getType(dvr::UString const& key);
// The type key of a kind; empty for None and any value outside the table.
dvr::UString getTypeString(Type type);
// The type keys of the four kinds, in the order of their numbers.
std::vector<dvr::UString> getAllTypesString();
// The name shown for a kind, translated: "Motion detector", "Motion analyzer", "Alert line",
// "Tampering detector"; the empty text for None and any value outside the table.
dvr::UString getShowableTypeString(Type type);
// The same for the kind of a type key.
dvr::UString getShowableTypeString(dvr::UString const& key);

} // namespace analytics
