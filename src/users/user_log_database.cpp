// The user log database: its path, schema and creation, the statements run on it in the system's
// name, and the upkeep of labels and old entries.
#include "users/user_log_database.h"

#include "database/db_query.h"
#include "database/db_sql.h"
#include "database/db_transaction.h"
#include "objects/core_services.h"
#include "objects/main_loop.h"
#include "objects/setting.h"
#include "objects/setting_set.h"
#include "runtime/login_state.h"
#include "runtime/task_scheduler.h"
#include "tools/time.h"
#include "users/directory.h"
#include "users/global_state.h"
#include "users/user.h"

#include <filesystem>

LogManager s_logmanager;

namespace {

constexpr std::int32_t clearInterval = 43200; // seconds between two automatic clearings
constexpr std::int32_t secondsPerDay = 86400;

std::int32_t nowSeconds()
{
    return dvrTime::now().secs();
}

void pushTask(dvr::Task* task)
{
    dvrSharedObject<dvr::Task> const handle(task);
    if (dvr::TaskScheduler* const scheduler = dvr::coreServices().taskScheduler())
        scheduler->pushTask(handle);
}

} // namespace

dvr::UString userLogDatabasePath()
{
    std::string const path = dvr::directory().databasePath().getUTF8();
    std::size_t const slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return {};
    return dvr::UString::fromUTF8(path.substr(0, slash) + "/logs.db");
}

namespace dvr::userlog {

dvrSharedObject<dvrDB_sql> openDatabase()
{
    UString const path = userLogDatabasePath();
    if (path.empty())
        return {};
    return dvrDB_sql::doCreate(dvrDBPurpose::UserLog, US("sqlite3"), path, true, false);
}

bool runQuery(dvrDB_sql& database, dvrDBQuery& query)
{
    dvr::LoginState::SystemScope const system;
    return database.executeQuery(query);
}

bool runStatement(dvrDB_sql& database, UString const& statement)
{
    dvrDBCustomQuery query(statement);
    return runQuery(database, query);
}

bool runTransaction(dvrDB_sql& database, dvrDBTransaction const& transaction)
{
    dvr::LoginState::SystemScope const system;
    return database.executeTransaction(transaction);
}

UString schemaScript()
{
    return US("\n"
              "BEGIN TRANSACTION;\n"
              "CREATE TABLE IF NOT EXISTS Object (\n"
              "\tid INTEGER,\n"
              "\tname STRING NOT NULL UNIQUE,\n"
              "\tlabel STRING,\n"
              "\ttype INT NOT NULL,\n"
              "\tPRIMARY KEY(id)\n"
              ");\n"
              "CREATE TABLE IF NOT EXISTS UserLog (\n"
              "\tid INTEGER,\n"
              "\ttime INTEGER NOT NULL,\n"
              "\taction INTEGER NOT NULL,\n"
              "\tactionsource INTEGER NOT NULL,\n"
              "\tuser INTEGER NOT NULL,\n"
              "\tPRIMARY KEY(id),\n"
              "\tFOREIGN KEY(user) REFERENCES Object(id)\n"
              ");\n"
              "CREATE TABLE IF NOT EXISTS UserLogTarget (\n"
              "\tid INTEGER,\n"
              "\tlogentry INT NOT NULL,\n"
              "\ttarget INT NOT NULL,\n"
              "\textradata1 INT,\n"
              "\textradata2 INT,\n"
              "\tPRIMARY KEY(id),\n"
              "\tFOREIGN KEY(logentry) REFERENCES UserLog(id) ON DELETE CASCADE,\n"
              "\tFOREIGN KEY(target) REFERENCES Object(id)\n"
              ");\n"
              "CREATE INDEX IF NOT EXISTS idx_userlog_time ON UserLog(time);\n"
              "CREATE INDEX IF NOT EXISTS idx_userlog_user ON UserLog(user);\n"
              "CREATE INDEX IF NOT EXISTS idx_object_name ON Object(name);\n"
              "COMMIT;\n");
}

} // namespace dvr::userlog

LogManager::~LogManager()
{
    detachNotifiers();
}

void LogManager::createDb()
{
    if (m_ready)
        return;
    dvr::UString const path = userLogDatabasePath();
    if (path.empty())
        return;
    std::error_code error;
    if (std::filesystem::exists(std::filesystem::path(path.getUTF8()), error)) {
        dvrSharedObject<dvrDB_sql> const database =
            dvrDB_sql::doCreate(dvrDBPurpose::UserLog, dvr::US("sqlite3"), path, true, false);
        if (!database)
            return;
        // An older file may lack tables or indexes; the script adds them and leaves the rest as it is.
        dvr::userlog::runStatement(*database, dvr::userlog::schemaScript());
        m_ready = true;
        return;
    }
    dvrSharedObject<dvrDB_sql> const database =
        dvrDB_sql::createNewEmptyDatabase(dvrDBPurpose::UserLog, dvr::US("sqlite3"), path);
    if (!database)
        return;
    m_ready = dvr::userlog::runStatement(*database, dvr::userlog::schemaScript());
}

void LogManager::start()
{
    if (!m_ready || m_started)
        return;
    m_started = true;
    fillDbLabels();
    updateObjectLabels(updateDbLabels());
    // The settings file was replayed before this runs, so a stored "userlogautomaticclear" that is on
    // never reached receiveNotify: arm from it here, as a change would.
    dvrSettingSet* const settings = dvr::globalState().globalSettings();
    if (settings != nullptr && settings->getB(dvr::US("userlogautomaticclear")))
        arm();
    if (dvrNotifier* const tick = dvr::mainLoop().interfaceNotifier())
        tick->addObserver(this, DVR_NOTIFY_REFRESH);
    if (settings != nullptr)
        settings->addObserver(this, DVR_NOTIFY_SETTING_CHANGE);
}

void LogManager::clearLogs(long time)
{
    dvrSharedObject<dvrDB_sql> database = dvr::userlog::openDatabase();
    if (!database)
        return;
    pushTask(new UserLogClearTask(std::move(database), static_cast<std::int32_t>(time)));
}

void LogManager::fillDbLabels()
{
    dvrSharedObject<dvrDB_sql> const database = dvr::userlog::openDatabase();
    if (!database)
        return;
    dvrDBCustomQuery query(dvr::US("SELECT name, label FROM Object"));
    if (!dvr::userlog::runQuery(*database, query))
        return;
    for (dvrDBRow const& row : query.getRows())
        m_cache[row.get(dvr::US("name"))] = row.get(dvr::US("label"));
}

dvr::userlog::LabelMap LogManager::updateDbLabels()
{
    dvr::userlog::LabelMap changed;
    auto follow = [&](dvrObject const& object) {
        dvr::UString const name = object.getName();
        auto const cached = m_cache.find(name);
        if (cached == m_cache.end())
            return;
        dvr::UString const label = object.getLabel();
        if (label.getUTF8() == cached->second.getUTF8())
            return;
        cached->second = label;
        changed[name] = label;
    };
    for (dvrSharedObject<dvrObject> const& camera : dvr::directory().cameras())
        if (camera && camera->getDeviceHost() == dvr::US("local"))
            follow(*camera);
    for (dvrSharedObject<dvrUser> const& user : dvr::directory().users())
        if (user)
            follow(*user);
    return changed;
}

void LogManager::updateObjectLabels(dvr::userlog::LabelMap const& labels)
{
    if (labels.empty())
        return;
    dvrSharedObject<dvrDB_sql> database = dvr::userlog::openDatabase();
    if (!database)
        return;
    pushTask(new UserLogUpdateObjectsTask(std::move(database), labels));
}

void LogManager::receiveNotify(dvrNotifier*, dvrNotifyFlag flag, dvrNotifyData* data)
{
    if (flag == DVR_NOTIFY_REFRESH) {
        std::int32_t const now = nowSeconds();
        std::int32_t const next = m_nextClear.load();
        if (next != 0 && next < now) {
            dvrSettingSet* const settings = dvr::globalState().globalSettings();
            int const days = settings != nullptr ? settings->getI(dvr::US("userlogkeepdates")) : 0;
            clearLogs(static_cast<long>(now) - static_cast<long>(days) * secondsPerDay);
            m_nextClear.store(now + clearInterval);
        }
        if (now % 60 == 0) {
            dvr::userlog::LabelMap const changed = updateDbLabels();
            if (!changed.empty())
                updateObjectLabels(changed);
        }
        return;
    }
    if (flag != DVR_NOTIFY_SETTING_CHANGE)
        return;
    auto const* const change = dynamic_cast<dvrChangedSetting const*>(data);
    if (change == nullptr || (change->getChanges() & dvrChangedSetting::IVALUE) == 0)
        return;
    if (change->getName() == dvr::US("userlogautomaticclear")) {
        if (change->getI() == 0)
            disarm();
        else
            arm();
    } else if (change->getName() == dvr::US("userlogkeepdates")) {
        dvrSettingSet* const settings = dvr::globalState().globalSettings();
        if (settings != nullptr && settings->getB(dvr::US("userlogautomaticclear")))
            arm();
    }
}

boost::optional<std::int32_t> LogManager::nextClearTime() const
{
    std::int32_t const next = m_nextClear.load();
    return next != 0 ? boost::make_optional(next) : boost::none;
}

boost::optional<dvr::UString> LogManager::cachedLabel(dvr::UString const& name) const
{
    auto const found = m_cache.find(name);
    return found != m_cache.end() ? boost::make_optional(found->second) : boost::none;
}

void LogManager::arm()
{
    m_nextClear.store(nowSeconds() + clearInterval);
}

void LogManager::disarm()
{
    m_nextClear.store(0);
}

UserLogUpdateObjectsTask::UserLogUpdateObjectsTask(dvrSharedObject<dvrDB_sql> database, dvr::userlog::LabelMap labels)
    : dvr::Task(0), m_database(std::move(database)), m_labels(std::move(labels))
{
}

UserLogUpdateObjectsTask::~UserLogUpdateObjectsTask()
{
    notify(DVR_NOTIFY_DESTROYED);
    detachObservers();
}

void UserLogUpdateObjectsTask::execute()
{
    dvrDBTransaction transaction;
    for (auto const& [name, label] : m_labels)
        transaction.add(dvrDB_sql::formatStatement("UPDATE Object SET label='%q' WHERE name='%q'", label, name));
    if (!transaction.empty() && m_database)
        dvr::userlog::runTransaction(*m_database, transaction);
}

void UserLogUpdateObjectsTask::abort()
{
    if (m_database)
        m_database->interrupt();
}

UserLogClearTask::UserLogClearTask(dvrSharedObject<dvrDB_sql> database, std::int32_t time)
    : dvr::Task(0), m_database(std::move(database)), m_time(time)
{
}

UserLogClearTask::~UserLogClearTask()
{
    notify(DVR_NOTIFY_DESTROYED);
    detachObservers();
}

void UserLogClearTask::execute()
{
    if (m_database)
        dvr::userlog::runStatement(*m_database, dvrDB_sql::formatStatement("DELETE FROM UserLog WHERE time < %d", m_time));
}

void UserLogClearTask::abort()
{
    if (m_database)
        m_database->interrupt();
}

namespace dvr {

void createUserLogDatabase()
{
    s_logmanager.createDb();
}

void initUserLog()
{
    s_logmanager.start();
}

void clearUserLogs(long time)
{
    if (s_logmanager.isReady())
        s_logmanager.clearLogs(time);
}

} // namespace dvr
