// The build's constants, passed in by the build system.
#include "app/build_info.h"

#include <climits>

#ifndef VORELT_VERSION_TEXT
// Turns build-time macros into strings, with fallback values here for a build that does not define
// them.
#define VORELT_VERSION_TEXT "0.0.0"
#endif
#ifndef VORELT_DATA_ROOT
#define VORELT_DATA_ROOT "/usr/share"
#endif
#ifndef VORELT_BUILD_ID
#define VORELT_BUILD_ID "0000000"
#endif

wxString getVersionText()
{
    return VORELT_VERSION_TEXT;
}

namespace dvr {

wxString buildIdentifier()
{
    return VORELT_BUILD_ID;
}

wxString compileDate()
{
    // The compiler fills this in when it compiles this source file, so an incremental build that
    // skips the file keeps the earlier date.
    return __DATE__;
}

wxString compileTime()
{
    return __TIME__;
}

wxString wordSizeText()
{
    // A pointer of 8 bytes times 8 bits gives "64-bit".
    return wxString::Format("%d-bit", static_cast<int>(sizeof(void*) * CHAR_BIT));
}

wxString installedDataRoot()
{
    return VORELT_DATA_ROOT;
}

} // namespace dvr
