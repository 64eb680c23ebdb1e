// The LAN search service's stand-in and row.
#include "network/server_search.h"

#include "objects/object.h"

namespace dvr {

namespace {

// Provides a search that leaves the found list as it was and reports no configured devices, and
// registers the ServerSearch interface as a service during static initialisation.
class ServerSearchStandIn final : public ServerSearch {
public:
    void search(FoundList*, dvrAbortChecker*, std::string const&) override {}
    FoundList configuredDevices() override { return {}; }
};

ServerSearchStandIn s_serverSearchStandIn;
ServiceRegistration const s_serverSearchRegistration = ServiceRegistration::of<ServerSearch>();

} // namespace

ServerSearch& ServerSearch::standIn()
{
    return s_serverSearchStandIn;
}

} // namespace dvr
