// dvr::StoreFrameCaches: the local recording store's frame-index cache as playback finds it through
// record sources.
#pragma once

#include "playback/record_frame_caches.h"

namespace dvr {

// Answers the local record source with the published frame-index cache of g_filesystem while the
// calling thread's login holds the right to recordings ("c_rec"; the system login always does);
// every other source, and the local one without a store or without the right, gets an empty
// handle. Stateless; any thread. Start-up installs it.
// FIXME: the caches that protocol clients keep of remote recorders' frames come with the protocol
// client's devices; until then a remote source has none.
class StoreFrameCaches final : public RecordFrameCaches {
public:
    void findFrameCache(dvrRecordSource const& source, dvrSharedObject<dvrFrameCache const>& cache) override;
};

} // namespace dvr
