// dvr::StoreFrameCaches: the local recording store's frame-index cache as playback finds it through
// record sources.
#pragma once

#include "records/record_frame_caches.h"

namespace dvr {

// Answers the local record source with the published frame-index cache of the running store while
// the calling thread's login holds the right to recordings ("c_rec"; the system login always does), and
// the source of another recorder (a location without parameters) with the cache that the link of
// that name keeps (dvr::RemoteFrameCaches), whose recorder checks its own rights. A folder's source,
// the local one without a store or without the right, and a remote one whose link keeps no cache get
// an empty handle. Stateless; any thread. Start-up installs it.
class StoreFrameCaches final : public RecordFrameCaches {
public:
    void findFrameCache(dvrRecordSource const& source, dvrSharedObject<dvrFrameCache const>& cache) override;
};

} // namespace dvr
