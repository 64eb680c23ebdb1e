// dvrPlaybackContext: one consistent set of playback values of a playback session (time, dragging,
// playback state and the state before it, pending jump), as an entity peers can mirror.
#pragma once

#include "objects/entity.h"
#include "objects/property.h"
#include "runtime/shared_object.h"
#include "tools/time.h"

#include <cstdint>

class dvrSession;

// The values of one change of a session's playback state. A session never edits a published context
// for a change of state: it copies the current one into a new context with a fresh id, applies the
// change there and publishes the whole (dvrSession). Only the playback time while dragging and the
// seek thread's running time, jump and switch to live are written into the published context in
// place.
//
// The five properties are an external format (entity files, peers): "time" as milliseconds since
// 1970 UTC, "dragging" as "1" or "0", the three integers in decimal, all in the classic C locale; a
// text that does not read whole is ignored (see dvrProperty).
//
// Playback states: sc_liveState live, 0 paused, n > 0 forward n times normal speed, n < 0 backward at
// |n| times; a context stores any 32-bit value (the pacing limits the speed).
//
// Held through dvrSharedObject handles (the session's fallback slot and group, views, the seek thread
// for one cycle). Any thread; each property has its own lock and there is none over the whole
// context, so a reader of several properties may see an in-place change between two reads.
class dvrPlaybackContext : public dvrEntity {
public:
    static constexpr int sc_liveState = 2147483647;

    // The properties at their values of construction: "time" read from the clock once, not dragging,
    // live (state and previous state), no jump pending.
    dvrPlaybackContext(dvrEntityPath const& path, bool initialized);
    ~dvrPlaybackContext() override;

    // A new initialised context below the session's "contexts" group, not added to it. Its id is the
    // next value of a process-wide counter (the first context of the process is 1, numbers are never
    // reused) with this recorder's host id: "17@1001".
    static dvrSharedObject<dvrPlaybackContext> create(dvrSession const& session);

    dvrProperty<dvrTime> m_time;
    dvrProperty<bool> m_dragging;
    dvrProperty<int> m_playbackState;
    dvrProperty<int> m_previousPlaybackState;
    // 1 a jump to the next recording pending, -1 to the previous one, 0 none.
    dvrProperty<int> m_seekNext;
};
