// dvr::PlateComparison: the licence-plate comparison that the SQL functions "plateMatch" and
// "plateLike" ask of the plate recognition above.
#pragma once

#include "runtime/service.h"
#include "text/ustring.h"

namespace dvr {

// Implemented by the plate recognition, which knows the look-alike characters. Until a program
// installs it, the stand-in compares bytes (no transliteration). Any thread.
class PlateComparison {
public:
    static constexpr char serviceName[] = "licence-plate comparison of the SQL functions";
    static constexpr ServiceAbsence absence = ServiceAbsence::Allowed;
    static PlateComparison& standIn();

    // True when plate b occurs within plate a and their lengths (in bytes) differ by at most
    // tolerance; the order matters: a is searched, b is sought.
    virtual bool plateCompare(UString const& a, UString const& b, unsigned tolerance) = 0;

protected:
    ~PlateComparison() = default;
};

} // namespace dvr
