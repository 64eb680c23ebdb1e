// The local recording store's frame-index cache for record sources.
#include "store/store_frame_caches.h"

#include "database/database_rights.h"
#include "playback/record_source.h"
#include "store/file_system.h"

namespace dvr {

void StoreFrameCaches::findFrameCache(dvrRecordSource const& source, dvrSharedObject<dvrFrameCache const>& cache)
{
    dvrFileSystem const* const store = g_filesystem;
    if (source.isLocal() && store != nullptr && databaseLoginHasRights(US("c_rec")))
        cache = store->getFrameCache();
    else
        cache = dvrSharedObject<dvrFrameCache const>();
}

} // namespace dvr
