// dvr::RecordFrameCaches: where the frame-index cache of a record source is found, answered by the
// areas that keep the caches.
#pragma once

#include "runtime/service.h"

class dvrFrameCache;
class dvrRecordSource;
template <typename T> class dvrSharedObject;

namespace dvr {

// The caches of new index entries live above the records: the local recording store publishes its
// own, a protocol client keeps one of a remote recorder's frames. The store's side implements this
// and start-up installs it; tests install it or a fake. The cache comes back through a handle the
// caller owns, since the records area cannot make or drop handles of a type it does not see. Any
// thread (the frame readers' threads); the answer depends on the calling thread's login.
class RecordFrameCaches {
public:
    static constexpr char serviceName[] = "frame caches of record sources";
    static constexpr ServiceAbsence absence = ServiceAbsence::Fails;
    // Knows no cache: every handle is left as it is.
    static RecordFrameCaches& standIn();

    // Sets cache to the current frame-index cache of source; empties it when the source has none
    // (no store, no right to recordings, a source whose cache is not kept here).
    virtual void findFrameCache(dvrRecordSource const& source, dvrSharedObject<dvrFrameCache const>& cache) = 0;

protected:
    ~RecordFrameCaches() = default;
};

} // namespace dvr
