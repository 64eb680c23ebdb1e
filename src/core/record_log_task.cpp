// The user log's "Watched recordings" entry for a web view's playback.
#include "core/record_log_task.h"

#include "core/core.h"
#include "devices/camera.h"
#include "users/user.h"

RecordLogTask::RecordLogTask(RecordSession const& session, dvr::UserActionSource source)
    : dvr::Task(0), m_session(session), m_source(source)
{
}

void RecordLogTask::execute()
{
    dvrCore* const core = g_core;
    Watched const watched = core != nullptr ? watchedCameras(*core) : Watched();
    dvrSharedObject<dvrUser> const user = core != nullptr ? core->getCurrentUser() : dvrSharedObject<dvrUser>();
    dvr::logUserAction(dvr::ActionWatchedRecordings, m_source, user, watched.targets, watched.extraData);
}

RecordLogTask::Watched RecordLogTask::watchedCameras(dvrCore& core) const
{
    Watched watched;
    for (auto const& [id, first] : m_session.firstTimes) {
        auto const last = m_session.lastTimes.find(id);
        dvrSharedObject<dvrCamera> const camera = core.devices().findCamera(id.device, id.channel);
        if (!camera)
            continue;
        watched.targets.emplace_back(camera);
        watched.extraData.push_back(
            {static_cast<std::int32_t>(first),
             static_cast<std::int32_t>(last != m_session.lastTimes.end() ? last->second : first)});
    }
    return watched;
}
