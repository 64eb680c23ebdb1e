// The point-of-sale observation requests: "observepos", the newest message of one cash register, and
// "observeposmanager", a mark whenever a feed's registers or their cameras changed.
#pragma once

#include "runtime/signal.h"
#include "server/server_request.h"
#include "text/ustring.h"

#include <memory>
#include <mutex>
#include <string>

class POSMessage;
class wxEvent;

// "observepos <version> <server> <register>", sent with a repeat interval: each run answers the newest
// message of the register that arrived since the last run, as its one-line JSON text (ending in a line
// feed) and a NUL byte; a run with nothing new answers an empty reply. Messages that a newer one
// replaced before a run are lost. Receipt updates arrive from every feed; log, money and price-inquiry
// actions only from feeds of the full-receipt dialect.
//
// A version other than "2.0", a server word that names no feed device or a register the feed's
// manager does not hold leave the request silent: every run answers an empty reply. Receipts carry
// card ids and operator names, so only a login with the point-of-sale right ("c_pos") is answered,
// asked at each run: a run without it answers an empty reply and drops the message it took.
//
// Threads: made on the connection's receiver thread; messages arrive on the thread that dispatches the
// manager's events, which copies the message out of the event and then hands it over under m_lock;
// runs happen on scheduler workers and take the message under m_lock. The destructor cuts the
// connection to the manager first, waiting for a delivery in flight.
class dvrServerRequest_observepos : public dvrServerRequest {
public:
    dvrServerRequest_observepos(dvrServerThread* connection, std::string const& text);
    ~dvrServerRequest_observepos() override;

    void process() override;

    // Whether the request watches a register (the words named one).
    bool isObserving() const { return m_slot.hasConnections(); }

private:
    void onNewPosMessage(wxEvent& event);

    dvr::UString m_registerId;
    bool m_fullReceipts = false; // the feed's manager sends log, money and price-inquiry actions
    std::mutex m_lock;
    std::unique_ptr<POSMessage> m_pending; // guarded by m_lock
    dvr::MemberSlot<dvrServerRequest_observepos, wxEvent&> m_slot{this,
                                                                  &dvrServerRequest_observepos::onNewPosMessage};
};

// "observeposmanager <version> <server>", sent with a repeat interval: a run answers "!" and a NUL byte
// when a register was added to the feed, its register list was replaced or a register's cameras
// changed since the last run (one mark for any number of changes), and an empty reply otherwise.
//
// Only feed devices of type "gorabposserver" with their local manager are watched; any other server
// word, or a version other than "2.0", leaves the request silent for ever. As for "observepos", a run
// of a login without "c_pos" answers an empty reply and the mark it took is gone.
//
// Threads as for "observepos": the flag is set on the dispatching thread and taken by runs, under
// m_lock.
class dvrServerRequest_observeposmanager : public dvrServerRequest {
public:
    dvrServerRequest_observeposmanager(dvrServerThread* connection, std::string const& text);
    ~dvrServerRequest_observeposmanager() override;

    void process() override;

    bool isObserving() const { return m_slot.hasConnections(); }

private:
    void onDevicesChanged(wxEvent& event);

    std::mutex m_lock;
    bool m_changed = false; // guarded by m_lock
    dvr::MemberSlot<dvrServerRequest_observeposmanager, wxEvent&> m_slot{
        this, &dvrServerRequest_observeposmanager::onDevicesChanged};
};
