// dvr::DaemonRecordingStore: the daemon's answer to what applying the recording spaces asks of the
// recording store and the core.
#pragma once

#include "store/spaces/recording_store_services.h"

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
    // Makes g_filesystem when none runs and layout is not null.
    // FIXME: a running store takes the new table of spaces once it keeps a write cursor.
    void applyStoreLayout(dvrFileSystemPointer const* layout) override;
    // The store's maintenance run, rebuilding the time-lookup rows in the layout of the global
    // setting "useexternaltimelookupdb"; then the user log's database beside the index.
    void checkDatabaseCondition() override;
    void addLocalRecordSource() override;
};

} // namespace dvr
