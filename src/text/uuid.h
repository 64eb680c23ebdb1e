// The 128-bit identifier of the serialisable records: a new random version-4 UUID per default value.
#pragma once

#include "basics/type_name.h"

#include <boost/uuid/uuid.hpp>

namespace dvr {

// A UUID value: 16 bytes in the order of the text form, with the equality, ordering and stream
// operators of the base (text form: 36 lower-case characters with hyphens). Default construction
// draws a new random version-4 UUID from one process-wide generator, safe from any thread; copies
// share nothing.
class UUID : public boost::uuids::uuid {
public:
    UUID();
    UUID(UUID const&) = default;
    UUID& operator=(UUID const&) = default;
};

// "uuid"
template <> UString getTypeName<UUID>();

} // namespace dvr
