// The user action log: the actions and their sources with their stored numbers and texts, the entry on
// its way to the log database (LogMessage), the recording call dvr::logUserAction and the task that
// writes an entry (UserLogTask).
#pragma once

#include "runtime/shared_object.h"
#include "runtime/task.h"
#include "text/ustring.h"

#include <cstdint>
#include <vector>

class dvrDB_sql;
class dvrObject;
class dvrUser;

namespace dvr {

// What a user did. The number is stored in the log database and sent to other recorders.
enum UserAction : int {
    ActionUndefined = 0,
    ActionLoggedIn = 1,
    ActionLoggedOut = 2,
    ActionWatchedRecordings = 3,
    ActionAddedDevice = 4,
    ActionDeletedDevice = 5,
    ActionAddedUser = 6,
    ActionDeletedUser = 7,
    ActionCreatedSnapshot = 8,
    ActionCreatedVideoclip = 9,
    ActionCreatedBackup = 10,
    ActionQuitProgram = 11,
    ActionRestartedProgram = 12,
    // A login that was refused: a wrong password for an existing account. Recorded for that account.
    ActionLoginFailed = 13,
};

// Where the action was done from. The number is stored in the log database.
enum UserActionSource : int {
    SourceUnspecified = 0,
    SourceDesktop = 1,
    SourceClient = 2,
    SourceWeb = 3,
};

// The two numbers attached to one target of an entry; their meaning is the action's (for watched
// recordings, clips and backups: the first and the last moment, in seconds since 1970).
struct LogMessageExtraData {
    std::int32_t extraData1 = 0;
    std::int32_t extraData2 = 0;
};

// 1 to 13 unchanged; anything else gives 0.
int UserActionToDB(UserAction action);
// 1 to 13 unchanged; anything else gives ActionUndefined.
UserAction UserActionFromDB(int number);
// 1 to 3 unchanged; anything else gives 0.
int UserActionSourceToDB(UserActionSource source);
// 1 to 3 unchanged; anything else gives SourceUnspecified.
UserActionSource UserActionSourceFromDB(int number);
// True for the actions that are about objects (3 to 10).
bool UserActionRequiresTarget(UserAction action);
// The action's text in the current language; empty outside 0 to 13.
UString UserActionString(UserAction action);
// "-" (never translated) for SourceUnspecified, the translated "Desktop", "Client" or "Web"; empty for
// anything else.
UString UserActionSourceString(UserActionSource source);
// The actions 1 to 13 in ascending order.
std::vector<UserAction> getUserActions();

// Records that user did action from source, about the targets, with one extra record per target or
// none. Any thread may call it; it returns at once and the entry's time is taken when the entry is
// written on a worker of the core's task scheduler.
//
// Nothing is recorded or sent for an empty user, or for extra data whose count differs from the
// targets'; empty target handles are dropped together with their extra records. Targets that are
// cameras of another recorder (type "clientcam") are sent, grouped by the client device they come
// through, to that recorder as a "loguseraction" command, which records them there. The rest is
// recorded locally when it fits the action: an action about objects needs a local target, any other
// action is recorded only when no local target is given. Without a log database (no recording index)
// nothing is recorded locally. Failures are silent.
void logUserAction(UserAction action, UserActionSource source, dvrSharedObject<dvrUser> const& user,
                   std::vector<dvrSharedObject<dvrObject>> const& targets,
                   std::vector<LogMessageExtraData> const& extraData);
// The one-target form: nothing for an action about objects with an empty target.
void logUserAction(UserAction action, UserActionSource source, dvrSharedObject<dvrUser> const& user,
                   dvrSharedObject<dvrObject> const& target);
// The form without targets: nothing for an action about objects.
void logUserAction(UserAction action, UserActionSource source, dvrSharedObject<dvrUser> const& user);

} // namespace dvr

// One entry on its way to the log database. Shared between the recording call and its task; its
// handles keep the user and the targets alive until the entry is written. Filled on one thread before
// it is shared, read only afterwards.
class LogMessage {
public:
    LogMessage(dvr::UserAction action, dvr::UserActionSource source, dvrSharedObject<dvrUser> const& user);
    virtual ~LogMessage();

    dvr::UserAction getAction() const { return m_action; }
    dvr::UserActionSource getActionSource() const { return m_source; }
    dvrSharedObject<dvrUser> getUser() const;
    std::vector<dvrSharedObject<dvrObject>> getTargets() const;
    // Empty, or one record per target in the targets' order.
    std::vector<dvr::LogMessageExtraData> getExtraData() const { return m_extraData; }

    void addTarget(dvrSharedObject<dvrObject> const& target);
    void addExtraData(dvr::LogMessageExtraData const& extra) { m_extraData.push_back(extra); }

private:
    dvr::UserAction m_action;
    std::vector<dvrSharedObject<dvrObject>> m_targets;
    std::vector<dvr::LogMessageExtraData> m_extraData;
    dvr::UserActionSource m_source;
    dvrSharedObject<dvrUser> m_user;
};

// Writes one entry with its own connection to the log database: the user's and the targets'
// "Object" rows (made on first mention), the "UserLog" row stamped with the time of the run, and the
// target rows in one transaction. Run once by a worker of the core's task scheduler; abort, from
// another thread, stops the statement running on the connection. Failures are silent: without the
// user's row nothing is written, a target without a row is left out, and an entry whose insert fails
// gets no target rows.
class UserLogTask : public dvr::Task, public dvr::Abortable {
public:
    UserLogTask(dvrSharedObject<dvrDB_sql> database, dvrSharedObject<LogMessage> const& message, int priority);
    ~UserLogTask() override;

    void execute() override;
    void abort() override;

private:
    dvrSharedObject<dvrDB_sql> m_database;
    dvrSharedObject<LogMessage> m_message;
};
