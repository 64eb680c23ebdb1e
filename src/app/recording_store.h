// dvr::DaemonRecordingStore: the daemon's answer to what applying the recording spaces asks of the
// recording store and the core.
#pragma once

#include "store/spaces/recording_store_services.h"
#include "store/store_settings.h"
#include "store/store_watchdog.h"

namespace dvr {

// Reaches g_core (database path, local record source) and g_filesystem (the recording store). Without
// a core the path is empty and nothing is registered. Stateless; the thread that applies the spaces.
class DaemonRecordingStore final : public RecordingStoreServices {
public:
    // FIXME: the index database's schema script comes with the recording store's index; until then a
    // new database stays empty.
    UString initialIndexSchema() override { return {}; }
    UString databasePath() override;
    void setDatabasePath(UString const& path) override;
    // A running g_filesystem takes the new table (none: no partitions) and keeps its live position
    // and pending work; otherwise g_filesystem is made when layout is not null.
    // FIXME: the store made here records nothing; the main store over the layout comes with the
    // capture root of the installation.
    void applyStoreLayout(dvrFileSystemPointer const* layout) override;
    // The store's maintenance run, rebuilding the time-lookup rows in the layout of the global
    // setting "useexternaltimelookupdb"; then the user log's database beside the index.
    void checkDatabaseCondition() override;
    void addLocalRecordSource() override;
};

// The global settings of g_settings that the store reads; without them no grouping and no age limits.
// Stateless; any thread.
class DaemonStoreSettings final : public StoreSettings {
public:
    bool gopIndex() override;
    int maxRecordDays() override;
    int maxPlateDays() override;
};

// The process's watchdog thread (getOkThread); while none runs, calls do nothing. Stateless; any
// thread.
class DaemonStoreWatchdog final : public StoreWatchdog {
public:
    void add(void* key, int timeoutSeconds, char const* name) override;
    void report(void* key) override;
    void remove(void* key) override;
};

} // namespace dvr
