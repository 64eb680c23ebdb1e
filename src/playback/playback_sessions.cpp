// The playback sessions of the entity manager's group "sessions".
#include "playback/playback_sessions.h"

#include "playback/session.h"

namespace dvr {

std::unique_ptr<dvrEntity> PlaybackSessions::makeSession(dvrEntityPath const& path, bool initialized)
{
    return std::make_unique<dvrSession>(path, initialized);
}

} // namespace dvr
