// dvrSession: the playback session entity in which a view keeps the playback state it shares with
// its clients: the current playback context, the session cameras, the quick layout and area search.
#pragma once

#include "objects/entity.h"
#include "objects/entity_group.h"
#include "objects/property.h"
#include "playback/playback_context.h"
#include "playback/session_camera.h"
#include "records/record_search.h"
#include "runtime/shared_object.h"
#include "tools/time.h"

#include <atomic>
#include <cstdint>
#include <mutex>

// The playback state of one view (path "session", outside the entity tree) or of a session of the
// entity manager's group "sessions", which peers create and the entity synchronisation mirrors.
//
// Members: "context" (the id of the current context, a member of "contexts"), the group "contexts"
// (the published context: right after each publication its only member), the group "cameras" (one
// session camera per camera of this recorder, kept in line on the core's DVR_NOTIFY_CHANGED) and
// "quicklayout" (-1 at first, and again whenever a property "x", "y", "width" or "height" below the
// session changes). Text forms: the id's text form, the integer in decimal; a text that does not
// read whole is ignored.
//
// A setter never edits the published context: it copies the current context into a new one
// (createContext), applies the change there and publishes it (replaceContext); observers see 19, 18,
// then 20 for "context". A setter whose value is already current publishes nothing. Only the time
// while dragging, and the running values that the view's seek thread writes into the context it
// holds, change a context in place. Until the first publication the current context is the fallback
// "tempctx", whose changes reach only its own observers (a view observes its session's context).
//
// Any thread. Each property and group has its own lock, never held while notifying; no lock covers a
// whole setter, so of two setters at once the later publication wins. Held through
// dvrSharedObject<dvrSession> handles.
class dvrSession : public dvrEntity {
public:
    static constexpr std::int32_t liveState = dvrPlaybackContext::sc_liveState;

    // The session of a view: path "session", initialised.
    dvrSession();
    dvrSession(dvrEntityPath const& path, bool initialized);
    ~dvrSession() override;

    // The current context: the member of "contexts" that "context" names, which also becomes the
    // fallback; the last one found (the fallback) while "context" names no member. Never empty.
    dvrSharedObject<dvrPlaybackContext> getContext() const;
    dvrTime getTime() const;
    bool isDragging() const;
    std::int32_t getPlaybackState() const;
    // The state before the last setPlaybackState; live again after any other setter.
    std::int32_t getPreviousPlaybackState() const;
    // The playback state, but 1 while live.
    std::int32_t getSpeed() const;
    // While dragging: live when the time is not before the clock. Otherwise: the state is live.
    bool getLiveMode() const;
    // The pending jump: 1 forward, -1 backward, 0 none.
    std::int32_t getSeekNext() const;

    // Notifies DVR_NOTIFY_VIEW_CAMERAS when the flag changes.
    void setAreaSearch(bool on);
    bool getAreaSearch() const { return m_areaSearch.load(); }

    // While dragging the time moves in place. Otherwise a time in the past, set while live, starts
    // forward playback at normal speed (state 1); a time in the future leaves live as it is.
    void setTime(dvrTime const& time);
    void setPlaybackState(std::int32_t state);
    // Asks for a jump to the next (any direction but BACKWARD) or previous recording; a jump already
    // pending in that direction is not asked again.
    void seekNext(TemporalDirection direction);
    // Releasing within about a second of the present returns to live; released in the past, live
    // turns into forward playback, and any other state stays.
    void setDragging(bool dragging);

    // A copy of the current context under a new id, not published: "time", "dragging",
    // "playbackstate" and "seeknext" copied, "previousPlaybackstate" live.
    dvrSharedObject<dvrPlaybackContext> createContext() const;
    // Makes context the only member of "contexts" and names it in "context".
    void replaceContext(dvrSharedObject<dvrPlaybackContext>& context);
    // Brings "cameras" in line with the cameras of this recorder: one member per local camera, keyed
    // by its object name and this recorder's host id; every other member is removed.
    void refreshCameras();

    // The path of the group "contexts" (where new contexts are made).
    dvrEntityPath const& contextsPath() const { return m_contexts.getPath(); }
    dvrEntityGroup<dvrPlaybackContext>& contexts() { return m_contexts; }
    dvrEntityGroup<dvrSessionCamera>& cameras() { return m_cameras; }

    using dvrEntity::receiveNotify;
    // Passes changes below it up; resets "quicklayout" on a change of a property "x", "y", "width" or
    // "height"; refreshes the cameras on the core's DVR_NOTIFY_CHANGED.
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data) override;

    dvrProperty<dvrEntityId> m_context;

private:
    // Publishes the copy when change reports a change of it.
    template <typename Change> void publishChange(Change const& change);

    std::atomic<bool> m_areaSearch{false};
    mutable dvrSharedObject<dvrPlaybackContext> m_fallback;
    std::mutex m_cameraRefreshLock;
    dvrEntityGroup<dvrPlaybackContext> m_contexts;
    dvrEntityGroup<dvrSessionCamera> m_cameras;
    std::atomic<dvrNotifier*> m_core{nullptr}; // the core's notifier, observed for DVR_NOTIFY_CHANGED

public:
    dvrProperty<int> m_quickLayout;
};
