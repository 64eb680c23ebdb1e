// The recording store and the core as the recording spaces reach them.
#include "app/recording_store.h"

#include "app/globals.h"
#include "core/core.h"
#include "playback/record_source.h"
#include "store/database_condition.h"
#include "store/file_system.h"
#include "users/user_log_database.h"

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
    if (layout != nullptr && g_filesystem == nullptr)
        g_filesystem = new dvrFileSystem;
}

void DaemonRecordingStore::checkDatabaseCondition()
{
    if (::checkDatabaseCondition(g_settings != nullptr && g_settings->getI(US("useexternaltimelookupdb")) != 0))
        createUserLogDatabase();
}

void DaemonRecordingStore::addLocalRecordSource()
{
    if (g_core != nullptr)
        g_core->addRecordSource(dvrRecordSource(UString(), UString()));
}

} // namespace dvr
