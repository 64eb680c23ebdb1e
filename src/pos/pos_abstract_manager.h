// POSAbstractManager: the manager of one point-of-sale feed: its cash registers, its POS database and
// the news it queues for its watchers.
#pragma once

#include "database/db_sql.h"
#include "pos/pos_device.h"
#include "runtime/shared_object.h"
#include "runtime/signal.h"
#include "text/ustring.h"

#include <wx/event.h>

#include <mutex>
#include <vector>

class POSAbstractServer;
class dvrAbortChecker;

// A feed's manager owns the feed's registers and tells its watchers of new messages and of changes to
// the registers through framework events queued on itself (pos_events.h). The framework delivers them
// on the application's main thread, where the handlers bound on the manager run.
//
// Watchers on other threads (a protocol connection's requests, made and destroyed on the connection's
// threads) do not bind on the manager, whose bindings only the dispatching thread may touch: they
// connect to `news`, which the manager raises on the dispatching thread with every event of its news
// types. A slot's disconnect waits for a delivery in flight, so a watcher being destroyed is never
// called.
//
// Owned through shared handles by its feed device. The register list is read by request tasks and
// settings pages while the manager's thread and the pages change it: m_lock guards it and readers get
// copies.
//
// FIXME: the point-of-sale feeds add the feed line and message handling, storing messages, storing
// added registers in the manager's database and deleting removed ones, the registers' camera events,
// and the receipt layouts.
class POSAbstractManager : public wxEvtHandler {
public:
    POSAbstractManager();
    ~POSAbstractManager() override;
    POSAbstractManager(POSAbstractManager const&) = delete;
    POSAbstractManager& operator=(POSAbstractManager const&) = delete;

    // The manager's POS database, for its own bookkeeping (no rights are checked on it); empty when
    // the manager has none.
    virtual dvrSharedObject<dvrDB_sql> database() = 0;
    // The same database opened for the statements of a protocol peer: every statement is checked
    // against the rights of the calling thread's login by the SQL authorizer. abortChecker, which may
    // be null, must outlive the connection. Empty when the manager has none.
    virtual dvrSharedObject<dvrDB_sql> peerDatabase(dvrAbortChecker* abortChecker) = 0;

    // The register with that id; empty when the manager holds none.
    dvrSharedObject<POSDevice> device(dvr::UString const& id) const;
    // A copy of the register list, in the manager's order.
    std::vector<dvrSharedObject<POSDevice>> devices() const;
    // Replaces the registers and queues a POSManagerEvent of type dvrEVT_POS_DEVICES_CHANGED.
    void setDevices(std::vector<dvrSharedObject<POSDevice>> const& devices);
    // Takes the new register over and appends it, then queues a POSDeviceEvent of type
    // dvrEVT_POS_DEVICE_ADDED with its id. A null register, or one whose id (byte for byte) the manager
    // holds already, is refused (and deleted): false, nothing queued. The check and the addition are
    // one step under the lock, so two pages adding one id at once add it once.
    bool addDevice(POSDevice* device);
    // Whether registers may be removed from this feed; not in general.
    virtual bool canRemoveDevice() const { return false; }
    // Where removal is allowed, removes the register with that id and queues a POSDeviceEvent of type
    // dvrEVT_POS_DEVICE_REMOVED with the id; true when one was removed. Otherwise nothing.
    bool removeDevice(dvr::UString const& id);

    // The feed device that owns the manager; empty when there is none (any more).
    dvrSharedObject<POSAbstractServer> server() const;

    // Raised on the dispatching thread with each event of the manager's news types, after the
    // handlers bound on the manager itself. The event is the framework's clone; a slot reads it and
    // keeps copies only.
    dvr::Signal<wxEvent&> news;

private:
    friend class POSAbstractServer;

    void relayNews(wxEvent& event);
    // The feed device's constructor and destructor: it lives while it is set here.
    void setServer(POSAbstractServer* server);
    void forgetServer(POSAbstractServer const* server);

    mutable std::mutex m_lock;
    std::vector<dvrSharedObject<POSDevice>> m_devices; // guarded by m_lock
    POSAbstractServer* m_server = nullptr;             // guarded by m_lock; the owner, not owned
};

// The manager of the full-receipt dialect: receipts with product, discount and tender lines, and the
// log, money and price-inquiry actions of the timestamped feed.
class POSTavoManager : public POSAbstractManager {};
