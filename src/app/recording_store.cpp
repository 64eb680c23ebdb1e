// The recording store and the core as the recording spaces reach them.
#include "app/recording_store.h"

#include "app/globals.h"
#include "core/core.h"
#include "objects/setting_set.h"
#include "playback/record_source.h"
#include "store/database_condition.h"
#include "store/file_system.h"
#include "users/user_log_database.h"

#include <algorithm>

namespace dvr {

UString DaemonRecordingStore::databasePath()
{
    return g_core != nullptr ? UString::fromWX(g_core->getDatabasePath()) : UString();
}

void DaemonRecordingStore::setDatabasePath(UString const& path)
{
    if (g_core != nullptr)
        g_core->setDatabasePath(path.getWX());
}

void DaemonRecordingStore::applyStoreLayout(dvrFileSystemPointer const* layout)
{
    if (g_filesystem != nullptr) {
        // Without a layout the store keeps running without partitions and records nothing.
        g_filesystem->applyLayout(layout != nullptr ? *layout : dvrFileSystemPointer());
        return;
    }
    if (layout != nullptr)
        g_filesystem = new dvrFileSystem;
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

void DaemonRecordingStore::addLocalRecordSource()
{
    if (g_core != nullptr)
        g_core->addRecordSource(dvrRecordSource(UString(), UString()));
}

} // namespace dvr
