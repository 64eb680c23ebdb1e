// The user action log: actions and sources, the recording call with the hand-over of entries about
// other recorders' cameras, and the task that writes an entry.
#include "users/user_log.h"

#include "database/db_query.h"
#include "database/db_sql.h"
#include "database/db_transaction.h"
#include "objects/core_services.h"
#include "objects/entity_link.h"
#include "objects/object.h"
#include "runtime/task_scheduler.h"
#include "tools/serializable_parameters.h"
#include "tools/string_conversion.h"
#include "tools/time.h"
#include "users/directory.h"
#include "users/translated.h"
#include "users/user.h"
#include "users/user_log_database.h"

#include <array>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace dvr {

namespace {

// The first and the last action that is stored, and the actions about objects between them.
constexpr int firstAction = ActionLoggedIn;
// Must stay the highest action number: it bounds the conversions, the list of actions and the size
// of the text table, so a new action beyond it needs a new bound and a new text.
constexpr int lastAction = ActionLoginFailed;
// This range decides which actions must name an object. The tests compare numbers only, so an
// action placed between these two ends becomes one that requires a target.
constexpr int firstActionAboutObjects = ActionWatchedRecordings;
constexpr int lastActionAboutObjects = ActionCreatedBackup;
constexpr int firstSource = SourceDesktop;
constexpr int lastSource = SourceWeb;

// Indexed by the action's number, ActionUndefined included.
constexpr std::array<char const*, lastAction + 1> actionTexts{
    "Undefined",     "Logged in",     "Logged out",       "Watched recordings", "Added device",
    "Deleted device", "Added user",   "Deleted user",     "Created snapshot",   "Created videoclip",
    "Created backup", "Quit program", "Restarted program", "Failed login",
};

// The cameras of one other recorder named in an entry, and their extra records.
struct RemoteGroup {
    // When extra data is present, entry i of extraData belongs to target i; logUserAction appends
    // to both in the same step to keep this true.
    std::vector<dvrSharedObject<dvrObject>> targets;
    std::vector<LogMessageExtraData> extraData;
};

// The "loguseraction" command that has another recorder record the entry for its own cameras.
UString remoteMessage(UserAction action, UserActionSource source, RemoteGroup const& group)
{
    // Cameras travel by object name. The extra records are split into two parallel lists in the
    // same order as the names: records (5, 7) and (6, 8) become "extra1" 5, 6 and "extra2" 7, 8.
    // Both lists are left out when there are no records.
    SerializableParameters parameters;
    SerializableStringVector names;
    for (dvrSharedObject<dvrObject> const& camera : group.targets)
        names.push_back(camera->getName());
    parameters[US("targets")] = names;
    if (!group.extraData.empty()) {
        SerializableStringVector first;
        SerializableStringVector second;
        for (LogMessageExtraData const& extra : group.extraData) {
            first.push_back(UString::format("%d", extra.extraData1));
            second.push_back(UString::format("%d", extra.extraData2));
        }
        parameters[US("extra1")] = first;
        parameters[US("extra2")] = second;
    }
    return UString::format("loguseraction action=%d source=%d %s", UserActionToDB(action),
                           UserActionSourceToDB(source), UString::fromUTF8(parameters.serialize()));
}

void sendToRecorder(UString const& host, UString const& message)
{
    // The host name is looked up as a device name. If no device has it, or the device is not an
    // entity link, the handle is empty and the message is dropped without an error.
    dvrSharedObject<dvrEntityLinkDevice> const link = dvr::directory().device(host).dynamicCast<dvrEntityLinkDevice>();
    if (link)
        link->queueMessage(message, UString());
}

// A camera mirrored from another recorder, whose own log records entries about it.
bool isRemoteCamera(dvrObject const& object)
{
    return object.getType() == US("clientcam");
}

// Reads the "id" column of the first row; no row and an id that does not parse as a number both
// give an empty result.
std::optional<std::int64_t> readId(dvrDBCustomQuery const& query)
{
    if (query.getRows().empty())
        return std::nullopt;
    boost::optional<std::int64_t> const id = tryFromString<std::int64_t>(query.getRows().front().get(US("id")));
    return id ? std::optional<std::int64_t>(*id) : std::nullopt;
}

std::optional<std::int64_t> lookUpObjectId(UString const& name, dvrDB_sql& database)
{
    dvrDBCustomQuery query(dvrDB_sql::formatStatement("SELECT id FROM Object WHERE name='%q'", name));
    if (!userlog::runQuery(database, query))
        return std::nullopt;
    return readId(query);
}

// The "Object" row id of the object, made on its first mention. The id of a new row comes from the
// connection's own last insert, so other writers cannot hand us theirs; when the insert fails (another
// writer has just added the same name, say) the row is looked up again rather than guessed.
std::optional<std::int64_t> findOrCreateObjectId(dvrObject const& object, dvrDB_sql& database)
{
    UString const name = object.getName();
    // The object name is the key of the row. The label and type are written only when the row is
    // made, so a later change of label does not reach an existing row through here.
    dvrDBCustomQuery lookup(dvrDB_sql::formatStatement("SELECT id FROM Object WHERE name='%q'", name));
    // A row that exists but whose id cannot be read ends the search with an empty result instead
    // of adding a second row. A failed query goes on to the insert.
    if (userlog::runQuery(database, lookup) && !lookup.getRows().empty())
        return readId(lookup);

    // The directory's camera test comes before the user test; whatever matches neither is stored
    // as other.
    LogObjectType type = ObjectOther;
    if (dvr::directory().isCamera(object))
        type = ObjectCamera;
    else if (dynamic_cast<dvrUser const*>(&object) != nullptr)
        type = ObjectUser;
    UString const insert = dvrDB_sql::formatStatement("INSERT INTO Object(name, label, type) VALUES('%q', '%q', %d)",
                                                      name, object.getLabel(), static_cast<int>(type));
    // The id must be read directly after the insert, before another insert on this connection
    // replaces it.
    if (userlog::runStatement(database, insert))
        return database.lastInsertId();
    return lookUpObjectId(name, database);
}

UString targetInsertStatement(std::int64_t entry, std::int64_t target, std::optional<std::int32_t> extraData1,
                              std::optional<std::int32_t> extraData2)
{
    // The casts make the arguments match %lld on platforms where the 64-bit type is long rather
    // than long long.
    auto const entryId = static_cast<long long>(entry);
    auto const targetId = static_cast<long long>(target);
    // The two values are stored as a pair: if either is absent, the shorter statement leaves both
    // columns out.
    if (extraData1 && extraData2)
        return dvrDB_sql::formatStatement(
            "INSERT INTO UserLogTarget(logentry, target, extradata1, extradata2) VALUES (%lld, %lld, %d, %d)", entryId,
            targetId, *extraData1, *extraData2);
    return dvrDB_sql::formatStatement("INSERT INTO UserLogTarget(logentry, target) VALUES (%lld, %lld)", entryId,
                                      targetId);
}

} // namespace

// Numbers outside the stored range collapse to ActionUndefined, here and on the way back, so an
// unknown number read from the database never becomes an invalid enum value.
int UserActionToDB(UserAction action)
{
    int const number = static_cast<int>(action);
    return number >= firstAction && number <= lastAction ? number : ActionUndefined;
}

UserAction UserActionFromDB(int number)
{
    return number >= firstAction && number <= lastAction ? static_cast<UserAction>(number) : ActionUndefined;
}

int UserActionSourceToDB(UserActionSource source)
{
    int const number = static_cast<int>(source);
    return number >= firstSource && number <= lastSource ? number : SourceUnspecified;
}

UserActionSource UserActionSourceFromDB(int number)
{
    return number >= firstSource && number <= lastSource ? static_cast<UserActionSource>(number) : SourceUnspecified;
}

bool UserActionRequiresTarget(UserAction action)
{
    int const number = static_cast<int>(action);
    return number >= firstActionAboutObjects && number <= lastActionAboutObjects;
}

UString UserActionString(UserAction action)
{
    int const number = static_cast<int>(action);
    // The check guards the table index below. Unlike the database conversions it lets
    // ActionUndefined through, which has a text of its own.
    if (number < ActionUndefined || number > lastAction)
        return {};
    return users::translated(actionTexts[static_cast<std::size_t>(number)]);
}

UString UserActionSourceString(UserActionSource source)
{
    // Switching on the plain number lets a value outside the enumeration reach the default and
    // give an empty text.
    switch (static_cast<int>(source)) {
    case SourceUnspecified:
        return US("-");
    case SourceDesktop:
        return users::translated("Desktop");
    case SourceClient:
        return users::translated("Client");
    case SourceWeb:
        return users::translated("Web");
    default:
        return {};
    }
}

// Lists the actions in ascending number order and leaves out ActionUndefined, because the loop
// starts at the first stored action.
std::vector<UserAction> getUserActions()
{
    std::vector<UserAction> actions;
    for (int number = firstAction; number <= lastAction; ++number)
        actions.push_back(static_cast<UserAction>(number));
    return actions;
}

void logUserAction(UserAction action, UserActionSource source, dvrSharedObject<dvrUser> const& user,
                   std::vector<dvrSharedObject<dvrObject>> const& targets,
                   std::vector<LogMessageExtraData> const& extraData)
{
    // An entry without a user cannot be stored, as its row refers to the user's object row;
    // nothing is sent to other recorders either.
    if (!user)
        return;
    // Extra records are matched to targets by position, so a differing count makes the pairing
    // meaningless and the whole call is dropped.
    if (!extraData.empty() && extraData.size() != targets.size())
        return;
    bool const withExtra = !extraData.empty();

    std::vector<dvrSharedObject<dvrObject>> localTargets;
    std::vector<LogMessageExtraData> localExtra;
    std::map<std::string, RemoteGroup> remote; // by host name, in byte order
    // Splits targets by the recorder that logs them and carries each extra record along. With
    // local A, remote B and local C and records 1, 2 and 3, the local lists become A, C with 1, 3,
    // and B's host gets B with 2. An empty handle is skipped together with its record.
    for (std::size_t i = 0; i < targets.size(); ++i) {
        dvrSharedObject<dvrObject> const& target = targets[i];
        if (!target)
            continue;
        if (isRemoteCamera(*target)) {
            RemoteGroup& group = remote[target->getDeviceHost().getUTF8()];
            group.targets.push_back(target);
            if (withExtra)
                group.extraData.push_back(extraData[i]);
        } else {
            localTargets.push_back(target);
            if (withExtra)
                localExtra.push_back(extraData[i]);
        }
    }
    // Each host gets one message with all of its cameras. This happens before the local check
    // below, which may end the call when only remote cameras were named.
    for (auto const& [host, group] : remote)
        sendToRecorder(UString::fromUTF8(host), remoteMessage(action, source, group));

    // Equality means a mismatch: an action about objects with no local target left, or an action
    // without objects that was given one. Watching only remote recordings gives true == true and
    // writes nothing here, and a login with a local target gives false == false and is dropped
    // too.
    if (localTargets.empty() == UserActionRequiresTarget(action))
        return;
    dvrSharedObject<LogMessage> const message(new LogMessage(action, source, user));
    for (dvrSharedObject<dvrObject> const& target : localTargets)
        message->addTarget(target);
    for (LogMessageExtraData const& extra : localExtra)
        message->addExtraData(extra);

    // The connection is opened before queuing and moved into the task, which then owns this handle
    // for its whole life.
    dvrSharedObject<dvrDB_sql> database = userlog::openDatabase();
    if (!database)
        return;
    dvrSharedObject<Task> const task(new UserLogTask(std::move(database), message, 0));
    // Without a scheduler the task is released at the end of this function and no entry is
    // written.
    if (TaskScheduler* const scheduler = dvr::coreServices().taskScheduler())
        scheduler->pushTask(task);
}

void logUserAction(UserAction action, UserActionSource source, dvrSharedObject<dvrUser> const& user,
                   dvrSharedObject<dvrObject> const& target)
{
    // Actions that need no object may pass an empty handle: it becomes a one-element list whose
    // element the main overload skips.
    if (UserActionRequiresTarget(action) && !target)
        return;
    logUserAction(action, source, user, std::vector<dvrSharedObject<dvrObject>>{target}, {});
}

void logUserAction(UserAction action, UserActionSource source, dvrSharedObject<dvrUser> const& user)
{
    if (UserActionRequiresTarget(action))
        return;
    logUserAction(action, source, user, std::vector<dvrSharedObject<dvrObject>>{}, {});
}

} // namespace dvr

LogMessage::LogMessage(dvr::UserAction action, dvr::UserActionSource source, dvrSharedObject<dvrUser> const& user)
    : m_action(action), m_source(source), m_user(user)
{
}

LogMessage::~LogMessage() = default;

dvrSharedObject<dvrUser> LogMessage::getUser() const
{
    return m_user;
}

// Hands out a copy, so the caller can walk the list without being affected by later additions.
std::vector<dvrSharedObject<dvrObject>> LogMessage::getTargets() const
{
    return m_targets;
}

// Accepts empty handles as they come; the writing task skips them. Extra records are matched by
// position, so targets and records must be added in the same order.
void LogMessage::addTarget(dvrSharedObject<dvrObject> const& target)
{
    m_targets.push_back(target);
}

UserLogTask::UserLogTask(dvrSharedObject<dvrDB_sql> database, dvrSharedObject<LogMessage> const& message,
                         int priority)
    : dvr::Task(priority), m_database(std::move(database)), m_message(message)
{
}

// Observers are told and detached in the body, while the task's database and message members still
// exist.
UserLogTask::~UserLogTask()
{
    notify(DVR_NOTIFY_DESTROYED);
    detachObservers();
}

// Works in a fixed order: object rows first, then the entry, then its links to targets, because
// each later statement needs ids from the earlier ones.
void UserLogTask::execute()
{
    if (!m_database || !m_message)
        return;
    dvrDB_sql& database = *m_database;
    dvrSharedObject<dvrUser> const user = m_message->getUser();
    if (!user)
        return;
    // The user gets an object row like any target. Without its id there is nothing to put in the
    // entry's user column, so nothing more is written.
    std::optional<std::int64_t> const userId = dvr::findOrCreateObjectId(*user, database);
    if (!userId)
        return;

    std::vector<dvrSharedObject<dvrObject>> const targets = m_message->getTargets();
    std::vector<dvr::LogMessageExtraData> const extraData = m_message->getExtraData();
    // The counts are compared again because a message can be filled by its add methods
    // independently; on a mismatch the targets are kept without extra data.
    bool const withExtra = !extraData.empty() && extraData.size() == targets.size();
    struct Kept {
        std::int64_t id;
        std::optional<dvr::LogMessageExtraData> extra;
    };
    std::vector<Kept> kept;
    // An object whose id can be neither found nor made is left out together with its record.
    // Storing id and record in one element keeps the pairs right: if the second of three fails,
    // the third still carries its own record.
    for (std::size_t i = 0; i < targets.size(); ++i) {
        if (!targets[i])
            continue;
        if (std::optional<std::int64_t> const id = dvr::findOrCreateObjectId(*targets[i], database))
            kept.push_back({*id, withExtra ? std::optional(extraData[i]) : std::nullopt});
    }

    // The time is taken when the task runs, so an entry that waited in the queue carries the time
    // of writing.
    dvr::UString const insert = dvrDB_sql::formatStatement(
        "INSERT INTO UserLog(time, action, actionsource, user) VALUES (%lld, '%d','%d', %lld)",
        static_cast<long long>(dvrTime::now().secs()), dvr::UserActionToDB(m_message->getAction()),
        dvr::UserActionSourceToDB(m_message->getActionSource()), static_cast<long long>(*userId));
    if (!dvr::userlog::runStatement(database, insert))
        return;
    // Read before the target rows are inserted, since those inserts on the same connection would
    // change the last id.
    std::int64_t const entryId = database.lastInsertId();
    // An entry without targets is complete at this point, as for a login.
    if (kept.empty())
        return;
    // The links go in as one transaction, so the entry does not end up with only some of them.
    dvrDBTransaction transaction;
    for (Kept const& target : kept) {
        std::optional<std::int32_t> first;
        std::optional<std::int32_t> second;
        if (target.extra) {
            first = target.extra->extraData1;
            second = target.extra->extraData2;
        }
        transaction.add(dvr::targetInsertStatement(entryId, target.id, first, second));
    }
    dvr::userlog::runTransaction(database, transaction);
}

// Interrupts work on the task's own connection. execute leaves m_database set, so the handle is
// still there during and after a run.
void UserLogTask::abort()
{
    if (m_database)
        m_database->interrupt();
}
