// The recording store and the core as the recording spaces reach them.
#include "app/recording_store.h"

#include "app/globals.h"
#include "app/ok_thread.h"
#include "core/core.h"
#include "objects/setting_set.h"
#include "records/record_source.h"
#include "store/database_condition.h"
#include "store/file_system.h"
#include "store/index_schema.h"
#include "users/user_log_database.h"

#include <algorithm>

namespace dvr {

UString DaemonRecordingStore::initialIndexSchema()
{
    return dvrIndexSchema::initialScript();
}

UString DaemonRecordingStore::databasePath()
{
    return g_core != nullptr ? UString::fromWX(g_core->getDatabasePath()) : UString();
}

void DaemonRecordingStore::setDatabasePath(UString const& path)
{
    if (g_core != nullptr)
        g_core->setDatabasePath(path.getWX());
}

DaemonRecordingStore::~DaemonRecordingStore()
{
    release();
}

std::unique_ptr<dvrFileSystem> DaemonRecordingStore::release()
{
    return std::unique_ptr<dvrFileSystem>(m_store.exchange(nullptr));
}

void DaemonRecordingStore::applyStoreLayout(dvrFileSystemPointer const* layout)
{
    if (dvrFileSystem* const store = m_store.load()) {
        // Without a layout the store keeps running without partitions and records nothing.
        store->applyLayout(layout != nullptr ? *layout : dvrFileSystemPointer());
        return;
    }
    if (layout == nullptr)
        return;
    dvrStoreOptions options = m_options;
    options.raiseSystemErrors = true;
    m_store = new dvrFileSystem(*layout, UString(), options);
}

void DaemonRecordingStore::checkDatabaseCondition()
{
    if (::checkDatabaseCondition(g_settings != nullptr && g_settings->getI(US("useexternaltimelookupdb")) != 0))
        createUserLogDatabase();
}

bool DaemonStoreSettings::gopIndex()
{
    return g_settings != nullptr && g_settings->getB(UString("gopindex"));
}

int DaemonStoreSettings::maxRecordDays()
{
    return g_settings != nullptr ? std::max(g_settings->getI(UString("maxrecorddays")), 0) : 0;
}

int DaemonStoreSettings::maxPlateDays()
{
    dvrSettingSet const* const settings = g_settings;
    if (settings == nullptr || !settings->getB(US("showanprcontrols")) ||
        !settings->getB(US("anpr_maxplatedaysenabled")))
        return 0;
    return std::max(settings->getI(US("anpr_maxplatedays")), 0);
}

void DaemonStoreSettings::setTimeLookupFillerExecuting(bool executing)
{
    if (dvrSettingSet* const settings = g_settings)
        settings->setI(US("timelookupfillerexecuting"), executing ? 1 : 0);
}

void DaemonStoreSettings::setTimeLookupRebuildState(UString const& text)
{
    if (dvrSettingSet* const settings = g_settings)
        settings->setS(US("timelookuprebuildstate"), text);
}

void DaemonStoreWatchdog::add(void* key, int timeoutSeconds, char const* name)
{
    if (dvrSharedObject<dvrOKThread> const watchdog = getOkThread())
        watchdog->add(key, timeoutSeconds, name);
}

void DaemonStoreWatchdog::report(void* key)
{
    if (dvrSharedObject<dvrOKThread> const watchdog = getOkThread())
        watchdog->report(key);
}

void DaemonStoreWatchdog::remove(void* key)
{
    if (dvrSharedObject<dvrOKThread> const watchdog = getOkThread())
        watchdog->remove(key);
}

void DaemonRecordingStore::addLocalRecordSource()
{
    if (g_core != nullptr)
        g_core->addRecordSource(dvrRecordSource(UString(), UString()));
}

} // namespace dvr
