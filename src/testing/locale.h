// The UTF-8 locale every test runs under.
#pragma once

namespace dvr::testing {

// Sets the process locale to en_US.UTF-8, falling back to C.UTF-8; false when neither is
// available or the resulting character set is not UTF-8.
bool useUtf8Locale();

} // namespace dvr::testing
