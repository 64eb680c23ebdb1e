// The "C" locale of the value conversions.
#include "tools/string_conversion.h"

namespace dvr {

std::locale const g_CLocale("C");

} // namespace dvr
