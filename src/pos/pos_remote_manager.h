// POSRemoteManager and POSSimpleRemoteManager: the managers of the proxies of a remote recorder's
// point-of-sale feeds.
#pragma once

#include "pos/pos_abstract_manager.h"

// The manager of a proxy of a remote full-receipt feed: it holds the registers the proxy reports.
// Threads as POSAbstractManager.
//
// FIXME: the point-of-sale feeds add the remote POS database, read with "sqlpos" over the proxy's
// link; until then the manager has no database.
class POSRemoteManager : public POSTavoManager {
public:
    dvrSharedObject<dvrDB_sql> database() override { return {}; }
    dvrSharedObject<dvrDB_sql> peerDatabase(dvrAbortChecker*) override { return {}; }
};

// The manager of a proxy of a remote plain-receipt feed. As POSRemoteManager.
//
// FIXME: as POSRemoteManager, over the remote plain-receipt database.
class POSSimpleRemoteManager : public POSAbstractManager {
public:
    // The registers of plain-receipt feeds may be removed.
    bool canRemoveDevice() const override { return true; }
    dvrSharedObject<dvrDB_sql> database() override { return {}; }
    dvrSharedObject<dvrDB_sql> peerDatabase(dvrAbortChecker*) override { return {}; }
};
