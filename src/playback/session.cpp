// The playback session entity: its current context, how each change is published as a new context,
// and keeping its session cameras in line with this recorder's cameras.
#include "playback/session.h"

#include "playback/session_camera_services.h"
#include "runtime/notify_flag.h"

#include <set>
#include <vector>

dvrSession::dvrSession() : dvrSession(dvrEntityPath(dvr::US("session")), true) {}

dvrSession::dvrSession(dvrEntityPath const& path, bool initialized)
    : dvrEntity(path, initialized), m_context(this, dvr::US("context"), dvrEntityId()),
      m_fallback(new dvrPlaybackContext(dvrEntityPath(dvr::US("tempctx")), true)),
      m_contexts(this, dvr::US("contexts")), m_cameras(this, dvr::US("cameras")),
      m_quickLayout(this, dvr::US("quicklayout"), -1)
{
    dvrNotifier* const core = dvr::service<dvr::SessionCameraServices>().objectsNotifier();
    // Stored before observing starts, so that receiveNotify recognises a change reported at once.
    // The cameras are read only after that, so a change in between is not missed.
    m_core = core;
    if (core != nullptr)
        core->addObserver(this, DVR_NOTIFY_CHANGED);
    refreshCameras();
}

dvrSession::~dvrSession()
{
    // Sent first, while observers are still attached and the members still exist.
    notify(DVR_NOTIFY_DESTROYED);
    detachObservers();
    detachNotifiers();
}

// Looks up the published id in the group and remembers the hit. When the group does not hold that
// id, for instance while replaceContext is exchanging members, the last context found or published
// is returned, at first the "tempctx" one. The result is thus never empty, and the handle keeps
// the context alive for the caller.
dvrSharedObject<dvrPlaybackContext> dvrSession::getContext() const
{
    dvrEntityId const id = m_context.getValue();
    dvrSharedObject<dvrEntityGroup<dvrPlaybackContext>::ElementMap const> const members = m_contexts.getElements();
    auto const found = members->find(id);
    if (found != members->end() && found->second) {
        m_fallback = found->second;
        return found->second;
    }
    return m_fallback;
}

dvrTime dvrSession::getTime() const
{
    return getContext()->m_time.getValue();
}

bool dvrSession::isDragging() const
{
    return getContext()->m_dragging.getValue();
}

std::int32_t dvrSession::getPlaybackState() const
{
    return getContext()->m_playbackState.getValue();
}

std::int32_t dvrSession::getPreviousPlaybackState() const
{
    return getContext()->m_previousPlaybackState.getValue();
}

// Live runs at normal speed and gives 1; other states are their own speed, so paused gives 0 and
// backward fourfold gives -4.
std::int32_t dvrSession::getSpeed() const
{
    std::int32_t const state = getPlaybackState();
    return state == liveState ? 1 : state;
}

bool dvrSession::getLiveMode() const
{
    // One handle serves all the reads below; separate calls of the getters could mix two contexts.
    dvrSharedObject<dvrPlaybackContext> const context = getContext();
    // While dragging, the position decides and not the state: the session is live once the time
    // has reached the present.
    if (context->m_dragging.getValue())
        return context->m_time.getValue().toMilliSeconds() >= dvrTime::now().toMilliSeconds();
    return context->m_playbackState.getValue() == liveState;
}

std::int32_t dvrSession::getSeekNext() const
{
    return getContext()->m_seekNext.getValue();
}

void dvrSession::setAreaSearch(bool on)
{
    // The exchange makes setting and comparing one step, so each real change is notified once even
    // with concurrent callers.
    if (m_areaSearch.exchange(on) != on)
        notify(DVR_NOTIFY_VIEW_CAMERAS);
}

// Applies change to a private copy and publishes it only if change returns true. A false result
// drops the copy, so setting a value again causes no new context and no notification to peers,
// though the copy has used up a context number.
template <typename Change> void dvrSession::publishChange(Change const& change)
{
    dvrSharedObject<dvrPlaybackContext> copy = createContext();
    if (change(*copy))
        replaceContext(copy);
}

void dvrSession::setTime(dvrTime const& time)
{
    dvrSharedObject<dvrPlaybackContext> const current = getContext();
    // Dragging sets the time in quick succession, so it is written into the published context in
    // place. Without dragging, each new time becomes a new context.
    if (current->m_dragging.getValue()) {
        current->m_time.setValue(time);
        return;
    }
    publishChange([&time](dvrPlaybackContext& next) {
        if (next.m_time.getValue() == time)
            return false;
        next.m_time.setValue(time);
        // Live and a past time exclude each other, so a jump back from live goes on as normal
        // forward playback. A paused or fast session keeps its state, and a time not before the
        // present stays live.
        if (time < dvrTime::now() && next.m_playbackState.getValue() == liveState)
            next.m_playbackState.setValue(1);
        return true;
    });
}

void dvrSession::setPlaybackState(std::int32_t state)
{
    publishChange([state](dvrPlaybackContext& next) {
        std::int32_t const old = next.m_playbackState.getValue();
        // Returning here keeps a repeated request from making a state its own predecessor: going
        // from 4 to 0 records 4 as the previous state, and a second 0 changes nothing.
        if (old == state)
            return false;
        next.m_previousPlaybackState.setValue(old);
        next.m_playbackState.setValue(state);
        return true;
    });
}

void dvrSession::seekNext(TemporalDirection direction)
{
    std::int32_t const value = direction == BACKWARD ? -1 : 1;
    publishChange([value](dvrPlaybackContext& next) {
        // A request in the direction already pending is dropped; one in the other direction
        // replaces it.
        if (next.m_seekNext.getValue() == value)
            return false;
        next.m_seekNext.setValue(value);
        return true;
    });
}

void dvrSession::setDragging(bool dragging)
{
    publishChange([dragging](dvrPlaybackContext& next) {
        if (next.m_dragging.getValue() == dragging)
            return false;
        next.m_dragging.setValue(dragging);
        if (!dragging) {
            // A second of tolerance lets a release at the live edge count as live: with the
            // present at 1000, 999 is live and 998 is not. The 64-bit sum cannot overflow at the
            // end of the 32-bit range.
            bool const live = std::int64_t{next.m_time.getValue().secs()} + 1 >= dvrTime::now().secs();
            std::int32_t const state = next.m_playbackState.getValue();
            // Releasing in the past turns live into normal playback, while other states stay.
            // Releasing at the present turns every other state, paused included, into live.
            if (state == liveState && !live)
                next.m_playbackState.setValue(1);
            else if (state != liveState && live)
                next.m_playbackState.setValue(liveState);
        }
        return true;
    });
}

dvrSharedObject<dvrPlaybackContext> dvrSession::createContext() const
{
    // Fetched once, so the values copied below come from one context even if another is published
    // meanwhile.
    dvrSharedObject<dvrPlaybackContext> const current = getContext();
    dvrSharedObject<dvrPlaybackContext> copy = dvrPlaybackContext::create(*this);
    copy->m_time.setValue(current->m_time.getValue());
    copy->m_dragging.setValue(current->m_dragging.getValue());
    copy->m_playbackState.setValue(current->m_playbackState.getValue());
    copy->m_seekNext.setValue(current->m_seekNext.getValue());
    return copy;
}

void dvrSession::replaceContext(dvrSharedObject<dvrPlaybackContext>& context)
{
    if (!context)
        return;
    // Held to the end, so that the old context outlives its removal from the group; the fallback is
    // written first, so that a reader between the steps below already finds the new context.
    dvrSharedObject<dvrPlaybackContext> const old = getContext();
    m_fallback = context;
    m_contexts.clear();
    m_contexts.add(context);
    // Set last: until then the property still names the old context, which has left the group, so
    // getContext answers with the fallback set above.
    m_context.setValue(dvrEntityId(context->getPath()));
}

// Starts with all members marked stale and unmarks those this recorder still has. With members a
// and b and the names b and c, a is removed, then b and c are passed to add. Ids include the host,
// so a member of the same name under another host is stale too. The lock keeps two refreshes from
// mixing their steps.
void dvrSession::refreshCameras()
{
    std::lock_guard lock(m_cameraRefreshLock);
    std::vector<dvr::UString> const names = dvr::service<dvr::SessionCameraServices>().localCameraNames();
    std::set<dvrEntityId> stale;
    dvrSharedObject<dvrEntityGroup<dvrSessionCamera>::ElementMap const> const members = m_cameras.getElements();
    for (auto const& [id, camera] : *members)
        stale.insert(id);
    dvr::UString const host = dvrEntityId::getLocalHostId();
    std::vector<dvrEntityId> wanted;
    for (dvr::UString const& name : names) {
        dvrEntityId const id(name, host);
        wanted.push_back(id);
        stale.erase(id);
    }
    for (dvrEntityId const& id : stale)
        m_cameras.remove(id, true);
    for (dvrEntityId const& id : wanted)
        m_cameras.add(id.getName(), id.getHost(), true);
}

void dvrSession::receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data)
{
    // The base class handles every notification first, including those ignored below.
    dvrEntity::receiveNotify(notifier, flag, data);
    if (flag == DVR_NOTIFY_PROPERTY_UPDATED) {
        if (auto const* const property = dynamic_cast<dvrPropertyInterface const*>(data)) {
            dvr::UString const& name = property->getPath().getName();
            // Moving or resizing by hand means the arrangement no longer matches a chosen quick
            // layout, so the choice is reset to -1, its value at construction.
            if (name == dvr::US("x") || name == dvr::US("y") || name == dvr::US("width") ||
                name == dvr::US("height"))
                m_quickLayout.setValue(-1);
        }
    } else if (flag == DVR_NOTIFY_CHANGED && notifier != nullptr && notifier == m_core.load()) {
        refreshCameras();
    }
}
