// dvr::DaemonRecordingStore: the daemon's answer to what applying the recording spaces asks of the
// recording store and the core.
#pragma once

#include "store/file_system.h"
#include "store/running_store.h"
#include "store/spaces/recording_store_services.h"
#include "store/store_settings.h"
#include "store/store_watchdog.h"

#include <atomic>
#include <memory>
#include <utility>

namespace dvr {

// Reaches g_core (database path, local record source). Without a core the path is empty and nothing
// is registered. Owns the main recording store it makes and answers for it as the running store
// (dvr::RunningStore), so start-up installs it as both services. The spaces are applied on one
// thread; any thread may ask for the store; shut-down releases it on the main thread.
class DaemonRecordingStore final : public RecordingStoreServices, public RunningStore {
public:
    // options: the sizes of the main store it makes (tests shrink the pool).
    explicit DaemonRecordingStore(dvrStoreOptions options = {}) : m_options(std::move(options)) {}
    // Stops and deletes the store it made, unless it was released.
    ~DaemonRecordingStore();
    DaemonRecordingStore(DaemonRecordingStore const&) = delete;
    DaemonRecordingStore& operator=(DaemonRecordingStore const&) = delete;

    // The main store; null before the first layout was applied and after release.
    dvrFileSystem* store() override { return m_store.load(); }
    // Takes the main store out of reach and hands it to the caller.
    std::unique_ptr<dvrFileSystem> release() override;

    UString initialIndexSchema() override;
    UString databasePath() override;
    void setDatabasePath(UString const& path) override;
    // A running main store takes the new table (none: no partitions) and keeps its live position and
    // pending work. Otherwise, when layout is not null, the main store is made over it: page files in
    // the capture folders under the installation's capture root, index rows in the database at the
    // core's path, system errors raised for the recorder; it records at once.
    void applyStoreLayout(dvrFileSystemPointer const* layout) override;
    // The store's maintenance run, rebuilding the time-lookup rows in the layout of the global
    // setting "useexternaltimelookupdb"; then the user log's database beside the index.
    void checkDatabaseCondition() override;
    void addLocalRecordSource() override;

private:
    dvrStoreOptions const m_options;
    std::atomic<dvrFileSystem*> m_store{nullptr}; // owned
};

// The global settings of g_settings that the store reads; without them no grouping and no age limits.
// Stateless; any thread.
class DaemonStoreSettings final : public StoreSettings {
public:
    bool gopIndex() override;
    int maxRecordDays() override;
    int maxPlateDays() override;
    void setTimeLookupFillerExecuting(bool executing) override;
    void setTimeLookupRebuildState(UString const& text) override;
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
