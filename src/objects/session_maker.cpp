// The playback sessions' maker: its stand-in, its row and the entity group's maker function.
#include "objects/session_maker.h"

#include "objects/entity.h"

namespace dvr {

namespace {

class SessionMakerStandIn final : public SessionMaker {
public:
    std::unique_ptr<dvrEntity> makeSession(dvrEntityPath const& path, bool initialized) override
    {
        return std::make_unique<dvrEntity>(path, initialized);
    }
};

SessionMakerStandIn s_sessionMakerStandIn;
ServiceRegistration const s_sessionMakerRegistration = ServiceRegistration::of<SessionMaker>();

} // namespace

SessionMaker& SessionMaker::standIn()
{
    return s_sessionMakerStandIn;
}

std::unique_ptr<dvrEntity> makeSession(dvrEntityPath const& path, bool initialized)
{
    return service<SessionMaker>().makeSession(path, initialized);
}

} // namespace dvr
