// dvrRemoteSqlLink: what a remote SQL connection uses of the link to another recorder.
#pragma once

#include "runtime/shared_object.h"
#include "text/ustring.h"

#include <optional>

class dvrNotifier;
class dvrResponseHandler;

// The client side of the recorder protocol as the SQL layer sees it: a request table on the link to one
// remote recorder. Implemented by the client device of that recorder (dvrDevice_client); tests implement
// it with a scripted peer. Any thread may call it; the link's I/O thread hands the replies of a request
// to the request's handler (getBuffer, then dataReceived, once per reply chunk).
class dvrRemoteSqlLink {
public:
    virtual ~dvrRemoteSqlLink() = default;

    // Raises DVR_NOTIFY_DESTROYED (flag 0) when the device behind the link is destroyed.
    virtual dvrNotifier& getDeviceNotifier() = 0;
    // Raises DVR_NOTIFY_SETTING_CHANGE (flag 3) on every setting change of the device, among them every
    // change of the link's state.
    virtual dvrNotifier& getSettingsNotifier() = 0;

    // The state number of the link's current connection (4: connected); none without a connection.
    virtual std::optional<int> getConnectionState() const = 0;

    // Stores a request of this text with a new id (never 0) and its handler; a negative interval: the
    // request is answered once. With dropAfterFirstResponse the request leaves the table with its first
    // reply chunk; with resendAfterLogin it is queued again after every login; sendNow queues it at once.
    // 0, nothing stored, while the link is not handshaking, connected or resetting.
    virtual unsigned processRequest(dvrSharedObject<dvrResponseHandler> const& handler, dvr::UString const& text,
                                    int interval, bool dropAfterFirstResponse, bool resendAfterLogin,
                                    bool sendNow) = 0;
    // Queues the stored request of the id for sending.
    virtual void sendRequest(unsigned id) = 0;
    // Removes the request and asks the remote recorder to end it; false when the id was not stored.
    virtual bool deleteRequests(unsigned id) = 0;
    // Whether the remote recorder still works on the request (or it was sent too recently to tell).
    virtual bool isRequestActive(unsigned id) const = 0;
};
