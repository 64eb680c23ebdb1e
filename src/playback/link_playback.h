// dvr::LinkPlayback: what playback views ask of the links to other recorders whose recordings they
// show.
#pragma once

#include "runtime/service.h"
#include "text/ustring.h"

namespace dvr {

// A record source of a remote recorder is located by the object name of its link. Implemented by the
// link area, installed by start-up; a program without links (and the stand-in) knows none: nothing
// plays recompressed and no cache is asked for. Any thread; the view calls it with its fillers' lock
// held, so an implementation takes no lock a view's caller may hold.
class LinkPlayback {
public:
    static constexpr char serviceName[] = "recorder links of playback views";
    static constexpr ServiceAbsence absence = ServiceAbsence::Allowed;
    // No links.
    static LinkPlayback& standIn();

    // Whether the link at location plays its recordings recompressed (its setting "lowbandwidthrec"):
    // the link feeds its playback cameras itself, and a view keeps no index of that source.
    virtual bool playsRecompressed(UString const& location) = 0;
    // Adds (require) or removes the requester among the users of the link's frame cache of the
    // remote recorder's newest frames, which the link keeps while it has users; nothing for a
    // location that is no link.
    virtual void requireFrameCache(UString const& location, bool require, void const* requester) = 0;

protected:
    ~LinkPlayback() = default;
};

} // namespace dvr
