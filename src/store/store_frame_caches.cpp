// The local recording store's frame-index cache for record sources.
#include "store/store_frame_caches.h"

#include "database/database_rights.h"
#include "records/record_source.h"
#include "store/file_system.h"
#include "store/remote_frame_caches.h"
#include "store/running_store.h"

namespace dvr {

namespace {

class NoRemoteFrameCaches final : public RemoteFrameCaches {
public:
    dvrSharedObject<dvrFrameCache const> frameCacheOf(UString const&) override { return {}; }
};

NoRemoteFrameCaches s_remoteFrameCachesStandIn;
ServiceRegistration const s_remoteFrameCachesRegistration = ServiceRegistration::of<RemoteFrameCaches>();

} // namespace

RemoteFrameCaches& RemoteFrameCaches::standIn()
{
    return s_remoteFrameCachesStandIn;
}

void StoreFrameCaches::findFrameCache(dvrRecordSource const& source, dvrSharedObject<dvrFrameCache const>& cache)
{
    dvrFileSystem const* const store = dvr::runningStore();
    if (source.isLocal() && store != nullptr && databaseLoginHasRights(US("c_rec")))
        cache = store->getFrameCache();
    else if (!source.getLocation().empty() && source.getParameters().empty())
        cache = service<RemoteFrameCaches>().frameCacheOf(source.getLocation());
    else
        cache = dvrSharedObject<dvrFrameCache const>();
}

} // namespace dvr
