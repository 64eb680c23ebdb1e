// The playback context entity: its five properties and the process-wide numbering of new contexts.
#include "playback/playback_context.h"

#include "playback/session.h"
#include "text/ustring.h"

#include <mutex>

namespace {

std::mutex s_counterLock;
long long s_counter = 0; // guarded by s_counterLock

// Counts up and reads under one lock, so two threads creating contexts at once get different
// numbers; the number alone tells the contexts of one host apart.
long long nextNumber()
{
    std::lock_guard lock(s_counterLock);
    return ++s_counter;
}

} // namespace

dvrPlaybackContext::dvrPlaybackContext(dvrEntityPath const& path, bool initialized)
    : dvrEntity(path, initialized), m_time(this, dvr::US("time"), dvrTime::now()),
      m_dragging(this, dvr::US("dragging"), false), m_playbackState(this, dvr::US("playbackstate"), sc_liveState),
      m_previousPlaybackState(this, dvr::US("previousPlaybackstate"), sc_liveState),
      m_seekNext(this, dvr::US("seeknext"), 0)
{
}

dvrPlaybackContext::~dvrPlaybackContext() = default;

// The path already names a place below the session's group, but the context joins it only when
// dvrSession::replaceContext adds it, so a copy dropped before that was never a member.
dvrSharedObject<dvrPlaybackContext> dvrPlaybackContext::create(dvrSession const& session)
{
    dvrEntityId const id(dvr::UString::format("%lld", nextNumber()), dvrEntityId::getLocalHostId());
    return dvrSharedObject<dvrPlaybackContext>(new dvrPlaybackContext(session.contextsPath().getChild(id), true));
}
