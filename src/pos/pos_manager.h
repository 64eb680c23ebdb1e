// POSManager: the manager of a local feed of the full-receipt dialect over its database file.
#pragma once

#include "pos/pos_abstract_manager.h"

// Keeps the feed's messages in one SQLite file ("pos.db" in the configuration folder for the feed
// device), opened for its own bookkeeping without rights checks and, for protocol peers, again with
// the SQL authorizer. Threads as POSAbstractManager.
//
// FIXME: the point-of-sale feeds add the tables and the storing and reading of messages and
// registers. A peer with the point-of-sale right reads them through the authorizer and writes none.
class POSManager : public POSTavoManager {
public:
    // Over the file at path, made empty when it does not exist yet.
    explicit POSManager(dvr::UString path);

    dvrSharedObject<dvrDB_sql> database() override;
    dvrSharedObject<dvrDB_sql> peerDatabase(dvrAbortChecker* abortChecker) override;

    dvr::UString const& path() const { return m_path; }

private:
    dvr::UString const m_path;
    std::mutex m_databaseLock;
    dvrSharedObject<dvrDB_sql> m_database; // guarded by m_databaseLock; opened on first use
};
