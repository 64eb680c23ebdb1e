// The connection point of the interface object's login prompt.
#include "core/query_login.h"

#include <atomic>

namespace dvr::neighbours {

namespace {

std::atomic<QueryLoginFunction> g_queryLogin{nullptr};

} // namespace

void connectQueryLogin(QueryLoginFunction function)
{
    g_queryLogin.store(function);
}

bool queryLogin(UString const& right, bool flag, dvrAbortChecker* abortChecker)
{
    QueryLoginFunction const function = g_queryLogin.load();
    return function != nullptr && function(right, flag, abortChecker);
}

} // namespace dvr::neighbours
