// dvr::RemoteFrameCaches: the frame-index caches that links to other recorders keep of those
// recorders' frames, as the store's answer for record sources finds them.
#pragma once

#include "runtime/service.h"
#include "runtime/shared_object.h"
#include "text/ustring.h"

class dvrFrameCache;

namespace dvr {

// The links to other recorders lie above the store: the client device of a linked recorder keeps the
// cache of the frames it hears of and implements this; start-up installs it. A program without
// recorder links goes without it, and then no remote record source has a cache. Any thread (the
// playback readers' threads).
class RemoteFrameCaches {
public:
    static constexpr char serviceName[] = "frame caches of linked recorders";
    static constexpr ServiceAbsence absence = ServiceAbsence::Allowed;
    // Knows no link.
    static RemoteFrameCaches& standIn();

    // The cache that the link named location keeps of its recorder's frames; an empty handle when no
    // link of that name keeps one.
    virtual dvrSharedObject<dvrFrameCache const> frameCacheOf(UString const& location) = 0;

protected:
    ~RemoteFrameCaches() = default;
};

} // namespace dvr
