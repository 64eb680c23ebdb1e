// RecordLogTask: the user log's "Watched recordings" entry for what a web view played back, with the
// RecordSession it is made from.
#pragma once

#include "runtime/shared_object.h"
#include "runtime/task.h"
#include "tools/camera_id.h"
#include "users/user_log.h"

#include <ctime>
#include <map>
#include <vector>

class dvrCore;
class dvrObject;

// What a web view gathers while it plays recordings back: per camera, the earliest and the latest
// playback time it showed (s since 1970). The view enters a camera into both maps together.
struct RecordSession {
    std::time_t lastViewTime = 0; // the playback time the view last sampled; not logged
    std::map<dvrCameraID, std::time_t> firstTimes;
    std::map<dvrCameraID, std::time_t> lastTimes;
};

// Logs one "Watched recordings" action by the user of the task's login state (the web page's, taken
// when the task is made on the page's thread): one target per camera of the session that still
// exists, with its first and last time as the target's extra data. Pushed to the core's scheduler
// by the web view, which owns it through the scheduler from then on; execute runs on a worker thread
// and finds the cameras through g_core.
class RecordLogTask : public dvr::Task {
public:
    // The cameras that still exist and the (first, last) times of each, in the same order.
    struct Watched {
        std::vector<dvrSharedObject<dvrObject>> targets;
        std::vector<dvr::LogMessageExtraData> extraData;
    };

    // Priority 0; copies the session.
    RecordLogTask(RecordSession const& session, dvr::UserActionSource source);

    // Hands the watched cameras of g_core (none without a core) to dvr::logUserAction with the user
    // of the task's login state; without a logged-in user the log records nothing.
    void execute() override;

    // The session's cameras that the core still has, in camera id order (device, then channel),
    // each with its first time and its last time. A camera the last times lack is given its first
    // time as its last.
    Watched watchedCameras(dvrCore& core) const;

    dvr::UserActionSource getSource() const { return m_source; }

private:
    RecordSession m_session;
    dvr::UserActionSource m_source;
};
