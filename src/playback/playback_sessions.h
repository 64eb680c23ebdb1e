// dvr::PlaybackSessions: the maker of the entity manager's playback sessions.
#pragma once

#include "objects/session_maker.h"

namespace dvr {

// Makes the sessions that peers create in the group "sessions" ("addentity", the entity
// synchronisation) as playback sessions (dvrSession). Stateless; any thread. Start-up installs it.
class PlaybackSessions final : public SessionMaker {
public:
    std::unique_ptr<dvrEntity> makeSession(dvrEntityPath const& path, bool initialized) override;
};

} // namespace dvr
