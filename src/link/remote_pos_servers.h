// The kinds of proxy a recorder link makes for the point-of-sale feed devices of the recorder at its
// other end, and the notice with which the link announces a proxy made or dropped.
#pragma once

#include "devices/device.h"
#include "runtime/notifier.h"
#include "runtime/shared_object.h"
#include "text/ustring.h"

#include <utility>

class dvrDevice_client;

namespace dvr {

// One kind of proxy for the feed devices of remote recorders, implemented by the point-of-sale area.
// Kinds are static objects that live as long as the program; a link tells its proxies' kinds apart by
// their addresses.
class RemotePosServerKind {
public:
    virtual ~RemotePosServerKind() = default;
    // Makes the proxy of one feed device of a remote recorder: the link it speaks over (not owned; the
    // proxy must cope with the link ending first) and the feed's name on that recorder. Empty when no
    // proxy can be made.
    virtual dvrSharedObject<dvrDevice> make(dvrDevice_client& link, UString const& serverId) const = 0;
};

// The table of proxy kinds by the remote feed device's type key ("gorabposserver", ...). The
// point-of-sale area adds its rows from static objects before main runs; a program without that
// area has no rows, and its links then mirror no feed. Rows are only added; a second row for a key
// replaces the first. Lookups on any thread.
class RemotePosServerKindAdder {
public:
    RemotePosServerKindAdder(char const* typeKey, RemotePosServerKind const& kind);
};

// The kind registered for the remote type key; null for a type without a proxy kind.
RemotePosServerKind const* remotePosServerKind(UString const& typeKey);

} // namespace dvr

// The data of DVR_NOTIFY_POSSERVER_ADDED and DVR_NOTIFY_POSSERVER_REMOVED on a link: the proxy made
// or dropped. Observers take a handle of their own when they keep it.
class dvrPosServerNotice : public dvrNotifyData {
public:
    explicit dvrPosServerNotice(dvrSharedObject<dvrDevice> server) : server(std::move(server)) {}

    dvrSharedObject<dvrDevice> const server;
};
