// dvrEntitySynchronizerOutput: watches one subtree of the entity tree for one peer and turns its changes
// into entity rows.
#pragma once

#include "objects/entity_path.h"
#include "runtime/login_state.h"
#include "runtime/mutex.h"
#include "runtime/observer.h"

#include <boost/optional/optional.hpp>

class dvrEntityNode;

// The watcher of one subtree on behalf of one peer: the entity file, a link to a remote recorder, or a
// connection that observes this recorder's tree. Every entity added, entity removed and property
// changed below the watched node becomes a text of rows handed to sendData: optionally a header row
// "@visitedhosts=..." (this recorder first, then the hosts the change has passed), then one property
// row, one removal row, or the rows of the added entity's subtree.
//
// Changes are judged under the peer's login: a copy of the peer's login state without the system flag
// when one is given, else a copy of the thread's with the system flag; what that login may not see
// (permissions 0, for a property the owning entity's) is not sent. A change the row parser is applying
// on this thread for rows that came through the peer's host is not sent back to it.
//
// Notifications arrive synchronously on the thread that changed the tree, any thread. The output's
// lock guards the watched-node pointer: stop and the node's destruction notice change it under the
// write lock, a change notice checks it and a save walks it under the read lock; an output whose
// pointer is null (stopped, or its node gone) ignores changes. Lock order: the entity manager's mutex,
// then the node's notifier locks (a delivery holds them), then the output's lock; the output's lock is
// never held while registering, removing or notifying.
class dvrEntitySynchronizerOutput : public dvrObserver {
public:
    // Finds the node at localPrefix in the entity manager's tree (creating an initialised entity there
    // when it is missing and its parent is a group) and watches it for DVR_NOTIFY_CHILD_ADDED,
    // DVR_NOTIFY_CHILD_REMOVED, DVR_NOTIFY_PROPERTY_UPDATED and DVR_NOTIFY_DESTROYED. Without a manager
    // or such a node the output watches nothing and stays silent. remotePrefix is the same subtree's
    // path on the peer. Without sendAdditions added entities are not sent. user is the login under
    // which the peer sees the tree; none for the system.
    dvrEntitySynchronizerOutput(dvrEntityPath const& localPrefix, dvrEntityPath const& remotePrefix, bool sendAdditions,
                                boost::optional<dvr::LoginState> const& user);

    // Stops watching everything.
    ~dvrEntitySynchronizerOutput() override;

    // DVR_NOTIFY_DESTROYED: forgets the watched node when it is the one going. DVR_NOTIFY_CHILD_ADDED,
    // DVR_NOTIFY_CHILD_REMOVED and DVR_NOTIFY_PROPERTY_UPDATED with a node of the tree: the rows of the
    // change, as the class comment says. The watched node itself reported added or removed stops the
    // output. Everything else is ignored.
    using dvrObserver::receiveNotify;
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data) override;

    // The peer's host id; none when the peer has none (the entity file) or it is not known yet.
    virtual boost::optional<dvr::UString> getRemoteId() const = 0;

    // Stops watching, for good: logs "Entity synchronizer (client) stopped" for a link, "(server)"
    // otherwise.
    virtual void stop();

    // Hands a zero-terminated text of one or more rows, each ended by "\n", to the peer; valid only
    // during the call. key is the property's path text when the text carries one property change,
    // else empty.
    virtual void sendData(char const* rows, dvr::UString const& key) = 0;

protected:
    // Whether this output is a link to a remote recorder ("client" in the log lines).
    virtual bool isClientLink() const { return false; }

    // Whether texts start with a header row; on after construction.
    void setWriteHeader(bool writeHeader) { m_writeHeader = writeHeader; }

    dvrEntityPath const m_localPrefix;
    dvrEntityPath const m_remotePrefix;
    mutable dvrMutex m_lock{false};
    dvrEntityNode* m_watched = nullptr; // guarded by m_lock; not owned
    bool const m_sendAdditions;

private:
    // Sends the rows of a change below the watched node, under the peer's login.
    void sendChange(dvrNotifyFlag flag, dvrEntityNode const& node);

    bool m_writeHeader = true; // set once while the subclass is built
    boost::optional<dvr::LoginState> const m_user;
};
