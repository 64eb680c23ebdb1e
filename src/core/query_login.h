// The login prompt of the daemon interface object, as the core's rights checks reach it.
#pragma once

#include "text/ustring.h"

class dvrAbortChecker;

namespace dvr::neighbours {

// dvrInterface::queryLogin on g_inter: asks the local user to log in as a user holding the right and
// answers whether that happened (the new login is then the calling thread's). Connected by the
// application object while the interface object exists; until then, and in the daemon, nobody can be
// asked and the answer is false.
using QueryLoginFunction = bool (*)(UString const& right, bool flag, dvrAbortChecker* abortChecker);
void connectQueryLogin(QueryLoginFunction function);
bool queryLogin(UString const& right, bool flag, dvrAbortChecker* abortChecker);

} // namespace dvr::neighbours
