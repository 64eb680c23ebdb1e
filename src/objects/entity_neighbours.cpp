// The connection point of the playback sessions' maker.
#include "objects/entity_neighbours.h"

#include "objects/entity.h"

#include <atomic>

namespace dvr::neighbours {

namespace {

std::atomic<MakeSessionFunction> g_makeSession{nullptr};

} // namespace

void connectMakeSession(MakeSessionFunction function)
{
    g_makeSession.store(function);
}

std::unique_ptr<dvrEntity> makeSession(dvrEntityPath const& path, bool initialized)
{
    if (MakeSessionFunction const function = g_makeSession.load())
        return function(path, initialized);
    return std::make_unique<dvrEntity>(path, initialized);
}

} // namespace dvr::neighbours
