// dvr::SessionMaker: what the entity tree asks of the playback area above it: the entities of
// playback sessions.
#pragma once

#include "runtime/service.h"

#include <memory>

class dvrEntity;
class dvrEntityPath;

namespace dvr {

// Implemented by the playback area once it has its sessions. A program may lack it (the daemon does
// until then): a session is then a plain entity without members. Any thread may call it.
class SessionMaker {
public:
    static constexpr char serviceName[] = "playback sessions";
    static constexpr ServiceAbsence absence = ServiceAbsence::Allowed;
    // Makes plain entities.
    static SessionMaker& standIn();

    // The entity of a playback session (the playback area's session class, a dvrEntity) at the path
    // with an initialised state.
    virtual std::unique_ptr<dvrEntity> makeSession(dvrEntityPath const& path, bool initialized) = 0;

protected:
    ~SessionMaker() = default;
};

// The maker of the elements of the entity manager's "sessions" group: the installed maker's entity.
std::unique_ptr<dvrEntity> makeSession(dvrEntityPath const& path, bool initialized);

} // namespace dvr
