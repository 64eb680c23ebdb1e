// dvrViewCamera: what a playback view needs of each camera it shows.
#pragma once

#include "records/record_source.h"
#include "runtime/request_handler.h"
#include "tools/time.h"

#include <cstdint>
#include <memory>
#include <set>
#include <utility>

class dvrDataIndex;
class dvrNotifier;

// The view's side of a playback camera: the view moves the camera's playback time, tells it the
// speed and dragging state, asks where the neighbouring frames lie and when the camera has caught
// up. Playback cameras live in a higher area and implement it; the view holds them through
// dvrSharedObject<dvrViewCamera> handles, so the implementation needs a virtual destructor here.
//
// Threads: every operation may be called on any thread at any time (the view's seek thread and
// its callers); implementations guard their own state. Times are wall-clock ms resolution.
class dvrViewCamera {
public:
    virtual ~dvrViewCamera() = default;

    virtual int getDeviceID() const = 0;
    virtual int getChannel() const = 0;
    virtual dvrRecordSource getRecordSource() const = 0;
    // The camera whose recordings this one plays, under which the index keeps them; the camera's own
    // id unless the implementation says otherwise.
    virtual int getRecordDeviceID() const { return getDeviceID(); }
    virtual int getRecordChannel() const { return getChannel(); }
    // Whether the camera keeps audio buffered, so that searches over its recordings take in its audio
    // tracks; none by default.
    virtual bool bufferAudio() const { return false; }

    // The playback time: seekTo sets it (the camera then shows the frame at or before it), getTime
    // answers the last time set.
    virtual void seekTo(dvrTime const& time) = 0;
    virtual dvrTime getTime() const = 0;
    // The playback time the camera last finished showing; equal to getTime once it has caught up.
    virtual dvrTime getProcessedTime() const = 0;
    // Speed 0 is a pause; negative plays backward.
    virtual void notifySpeed(int speed) = 0;
    virtual void notifyDragging(bool dragging) = 0;

    // The camera's recordings around its playback time are not at hand yet.
    virtual bool isBuffering() const = 0;
    // Nothing recorded before (after) the playback time.
    virtual bool isAtBeginning() const = 0;
    virtual bool isAtEnd() const = 0;

    // The near and far edge of one frame step from t: forward, the next frame's capture time and 1 ms
    // before the frame after it; backward, 1 ms before the frame shown at t and the capture time of
    // the frame before it. An edge is t itself when the camera holds no such frame.
    virtual std::pair<dvrTime, dvrTime> frameStepEdges(dvrTime const& t, bool forward) const = 0;

    // Motion-area search: the 64-bit mask of motion zones and whether it applies.
    virtual std::int64_t getSearchArea() const = 0;
    virtual bool getAreaSearch() const = 0;

    // Takes the index of its record source's frames that the view's buffer filler keeps, with the
    // window [from, to) it covers, and merges it into its own index buffers; ignored by default.
    virtual void mergeIndexBufferCache(std::shared_ptr<std::set<dvrDataIndex> const> const& rows, dvrTime const& from,
                                       dvrTime const& to)
    {
        static_cast<void>(rows);
        static_cast<void>(from);
        static_cast<void>(to);
    }

    // Forgets every buffered index row (each index buffer becomes a new empty one) and clears the
    // picture age, so the camera fetches its recordings again around its playback time.
    virtual void clearIndexBuffers() = 0;
    // Shows the current picture of the live camera this one plays the recordings of, so playback
    // starts from the last live picture; nothing when there is no such camera (the default).
    virtual void showLivePicture() {}
    // A hold that keeps the camera from all playback work while its view shows live pictures, which
    // come from the live camera then: no index buffering, no decoding and no picture of its own,
    // until the last copy of the handle goes. An empty handle (the default) holds nothing.
    virtual dvr::RequestHandle holdWhileLive() { return {}; }

    // The camera's notifier, which raises DVR_NOTIFY_VIEW_CAMERAS whenever what a search over its
    // recordings takes in changes: its area search switch or search area, or the audio it buffers
    // (the exclusive audio output moved to or from it). The view observes it while the camera is in
    // its list. None by default.
    virtual dvrNotifier* searchNotifier() { return nullptr; }
};
