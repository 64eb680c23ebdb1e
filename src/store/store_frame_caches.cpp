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
    // A remote recorder's cache is withheld from a login without the right to recordings just as the
    // store's own: both list the newest recordings.
    if (!databaseLoginHasRights(US("c_rec")))
        cache = dvrSharedObject<dvrFrameCache const>();
    else if (source.isOwnStore() && store != nullptr)
        cache = store->getFrameCache();
    else if (!source.isLocal())
        cache = service<RemoteFrameCaches>().frameCacheOf(source.getDeviceName());
    else
        cache = dvrSharedObject<dvrFrameCache const>();
}

} // namespace dvr
