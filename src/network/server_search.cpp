// The LAN search service's stand-in and row.
#include "network/server_search.h"

namespace dvr {

namespace {

class StandIn final : public ServerSearch {
public:
    void search(FoundList*, dvrAbortChecker*, std::string const&) override {}
};

StandIn s_standIn;
ServiceRegistration const s_registration = ServiceRegistration::of<ServerSearch>();

} // namespace

ServerSearch& ServerSearch::standIn()
{
    return s_standIn;
}

} // namespace dvr
