// The response entities of the analytics runs.
#include "devices/analytics_responses.h"

#include "objects/analytics_response.h"
#include "objects/entity_id.h"
#include "objects/entity_manager.h"
#include "runtime/mutex.h"

namespace analytics {

namespace {

// "detectedint" runs from 1 to this, then starts again at 1: peers and rules compare it for a
// change, never for its size.
constexpr unsigned s_lastDetectionCount = 1337;

// The response of that id, made and put into the group (not yet announced) when it has none.
dvrSharedObject<Response> findOrCreate(dvrEntityGroup<Response>& group, dvrEntityId const& id)
{
    dvrSharedObject<dvrEntityGroup<Response>::ElementMap const> const snapshot = group.getElements();
    auto const found = snapshot->find(id);
    if (found != snapshot->end() && found->second)
        return found->second;
    // Another thread may put one in meanwhile; add then answers that one.
    dvrSharedObject<Response> fresh(new Response(group.getPath().getChild(id), false));
    return group.add(fresh);
}

} // namespace

void createAnalyticsResponse(dvr::UString const& camera, dvr::UString const& analytic, dvr::UString const& area,
                             bool detected)
{
    dvrMutexLocker const lock(g_entityManagerMutex, nullptr, true);
    dvrEntityManager* const manager = dvr::getEntityManager();
    if (manager == nullptr)
        return;
    dvrSharedObject<Response> const response =
        findOrCreate(manager->analytics_responses, dvrEntityId(analytic, dvrEntityId::getLocalHostId()));
    if (!response)
        return;
    response->detected.setValue(detected);
    response->analyticId.setValue(analytic);
    response->areaId.setValue(area);
    response->cameraId.setValue(camera);
    if (detected) {
        unsigned const count = response->detectedint.getValue();
        response->detectedint.setValue(count >= s_lastDetectionCount ? 1 : count + 1);
    }
    response->init();
}

} // namespace analytics
