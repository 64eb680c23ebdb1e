// POSRemoteServer: a point-of-sale feed of another recorder seen through a recorder link, its two
// kinds, and the versions of the point-of-sale protocol between recorders.
#pragma once

#include "pos/pos_abstract_server.h"
#include "text/ustring.h"

#include <mutex>

class dvrDevice_client;

// The proxy of one feed device of the recorder at the other end of a link. The link makes it when the
// remote recorder lists the feed (its kind chosen by the feed's type key) and holds it while the feed
// is listed; it is no configured device: no settings of its own, never saved, not in the core's list.
// Its manager, fixed at construction, holds what the proxy learns of the feed.
//
// The link is not owned: the proxy observes its end notice and then goes on without it. Any thread.
//
// FIXME: the point-of-sale feeds add the proxy's requests over the link: the version negotiation, the
// register list with each register's cameras, the observation of each register's messages and of the
// remote manager, and the hand-over of the messages to the manager.
class POSRemoteServer : public POSAbstractServer {
public:
    ~POSRemoteServer() override;

    // "1.0" is version 1, "2.0" version 2; any other text is 0.
    static int toVersion(dvr::UString const& text);
    // The text of version 1 or 2; the empty text for any other.
    static dvr::UString toString(int version);

    // The feed's name on the remote recorder (its "id" in the remote list).
    dvr::UString const& remoteServerName() const { return m_remoteServerName; }
    // The link the proxy speaks over; null once the link has ended.
    dvrDevice_client* client() const;

    using POSAbstractServer::receiveNotify;
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag) override;

protected:
    POSRemoteServer(dvrDevice_client* client, dvr::UString remoteServerName,
                    dvrSharedObject<POSAbstractManager> manager);

private:
    dvr::UString const m_remoteServerName;
    mutable std::mutex m_clientLock; // guards m_client
    dvrDevice_client* m_client;
};

// The proxy of a remote feed of the full-receipt dialect ("gorabposserver").
class POSTavoRemoteServer : public POSRemoteServer {
public:
    POSTavoRemoteServer(dvrDevice_client* client, dvr::UString remoteServerName);
    ~POSTavoRemoteServer() override;

    dvr::UString getType() const override { return dvr::US("gorabposserver_client"); }
};

// The proxy of a remote plain-receipt feed ("genericposserver" and "genericposserver2").
class POSSimpleRemoteServer : public POSRemoteServer {
public:
    POSSimpleRemoteServer(dvrDevice_client* client, dvr::UString remoteServerName);
    ~POSSimpleRemoteServer() override;

    dvr::UString getType() const override { return dvr::US("genericposserver_client"); }
};
