// dvr::LinkForwarding: the connections a remote recorder forwards through one recorder link, and the
// ad hoc links this recorder opens to the recorders they name.
#pragma once

#include "runtime/shared_object.h"
#include "runtime/weak_shared_object.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class dvrDevice_client;

namespace dvr {

// The standing request of one link for the connections its remote recorder forwards, the link that
// serves each forwarded connection and the forwarded links kept open while this link is
// re-established. Owned by the link (dvrDevice_client), which starts and ends the request on the
// thread that changes its state; the answers arrive on its client thread.
//
// Its lock (recursive) guards the request id and both tables. It is taken after the link's
// connection mutex and before its request table's lock, and never held while another link is opened
// or closed (that work takes the other link's locks).
class LinkForwarding {
public:
    explicit LinkForwarding(dvrDevice_client& link);
    ~LinkForwarding();
    LinkForwarding(LinkForwarding const&) = delete;
    LinkForwarding& operator=(LinkForwarding const&) = delete;

    // Enters the request ("observeproxyconnections" with the process's public key, every 1000 ms)
    // when it is wanted, the link is connected and none is open. True when a request is open that is
    // no longer wanted or whose link is no longer connected: the caller then ends the forwarding.
    // Under the link's connection mutex.
    bool refresh(bool wanted, bool connected);
    // Deletes the request; the forwarded links are kept lingering while the link is lost (lost), else
    // they and the lingering ones are handed back to be closed, outside the link's locks. Lingering
    // links that are gone are dropped. Under the link's connection mutex.
    std::vector<dvrSharedObject<dvrDevice_client>> end(bool lost);
    // One answer of the request, on the client thread: {"connections":[..]} of entries with an "id",
    // "connected" and the "settings" of the recorder (at least host and port). Each connection
    // reported connected becomes an ad hoc link of its own (always encrypted, with the settings a
    // peer may set), or takes over a lingering link to that recorder, which then logs in again; one
    // reported not connected has its link closed. A recorder this recorder links to already is left
    // alone; malformed answers and entries are skipped.
    void receive(unsigned char const* data, unsigned length);

private:
    dvrDevice_client& m_link;
    mutable std::recursive_mutex m_lock; // guards the three below
    std::uint32_t m_requestId = 0;
    // Connection id (as the remote recorder reports it) to the link that serves it.
    std::map<std::string, dvrWeakSharedObject<dvrDevice_client>> m_forwarded;
    // Forwarded links kept open while this link is re-established.
    std::vector<dvrWeakSharedObject<dvrDevice_client>> m_lingering;
};

} // namespace dvr
