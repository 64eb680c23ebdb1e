// The services of the entity tree provided by areas above the object model: the playback sessions.
#pragma once

#include <memory>

class dvrEntity;
class dvrEntityPath;

namespace dvr::neighbours {

// Makes the entity of a playback session (the playback area's session class, a dvrEntity) at a path
// with an initialised state: the maker of the elements of the entity manager's "sessions" group.
// Connected by the playback area at start-up; until then a session is a plain entity without members.
using MakeSessionFunction = std::unique_ptr<dvrEntity> (*)(dvrEntityPath const& path, bool initialized);
void connectMakeSession(MakeSessionFunction function);
std::unique_ptr<dvrEntity> makeSession(dvrEntityPath const& path, bool initialized);

} // namespace dvr::neighbours
