// RecordingStoreServices: what the recording spaces need of the recording store and the core when
// they are applied, provided by the areas above them.
#pragma once

#include "runtime/service.h"
#include "text/ustring.h"

struct dvrFileSystemPointer;

// Applying the recording spaces builds or re-points the recording store, points the core at the index
// database and registers the local record source; the store and the core sit above the spaces, so
// they answer through this service. Start-up installs the implementation; tests install fakes. Called
// on the thread that applies the spaces (start-up or a settings page).
class RecordingStoreServices {
public:
    static constexpr char serviceName[] = "RecordingStoreServices";
    static constexpr dvr::ServiceAbsence absence = dvr::ServiceAbsence::Fails;
    // Answers as a recorder without a store: no schema, no database path, nothing built.
    static RecordingStoreServices& standIn();

    // The statements that give a new, empty index database its initial schema.
    virtual dvr::UString initialIndexSchema() = 0;
    // The core's recording database path; empty without a core or before one was set.
    virtual dvr::UString databasePath() = 0;
    virtual void setDatabasePath(dvr::UString const& path) = 0;
    // Lays the recording store out over the spaces: layout is the new write position with its table
    // of spaces, null when no space reserves anything or holds the database. A running store takes
    // the new table and keeps its live position and pending work; without one, a store is made when
    // layout is not null.
    virtual void applyStoreLayout(dvrFileSystemPointer const* layout) = 0;
    // Brings the index database to the current schema.
    virtual void checkDatabaseCondition() = 0;
    // Registers the local store with the core as a record source (once).
    virtual void addLocalRecordSource() = 0;

protected:
    ~RecordingStoreServices() = default;
};
