// dvrRemoteProxyLink: what the proxies of another recorder's objects share: the client link they are
// bound to, the standing request that mirrors the remote object's settings, and their deletion when
// the link goes down.
#pragma once

#include "link/device_client.h"
#include "runtime/shared_object.h"
#include "text/ustring.h"

#include <cstdint>
#include <mutex>
#include <set>

class dvrObject;
class dvrSettingSet;
class dvrResponseHandler;

// One proxy's binding to a client link (dvrDevice_client). The proxy's hidden setting "original"
// holds the remote object's id. While any party wants the mirrored settings, one standing
// "observesettings <original>" request on the link brings every setting of the remote object and
// every later change to the proxy's response handler. When the link reports Disconnected or Waiting
// the request is dropped and the proxy is handed to the core for deletion through its own handle,
// never through a console line made of its name, which comes from the peer.
//
// Owned by the proxy, which names itself at construction. Threads: any. The mutex (recursive) guards
// the link, the request, the receivers and the handler; it is taken before the link's request-table
// lock, and a proxy holds it while it uses device().
class dvrRemoteProxyLink {
public:
    explicit dvrRemoteProxyLink(dvrObject& proxy) : m_proxy(proxy) {}
    // Lets the response handler go under the lock.
    ~dvrRemoteProxyLink();
    dvrRemoteProxyLink(dvrRemoteProxyLink const&) = delete;
    dvrRemoteProxyLink& operator=(dvrRemoteProxyLink const&) = delete;

    // Whether the text may serve as the id of a remote object: not empty, no white space, no control
    // characters (C0, DEL, C1), and valid UTF-8.
    static bool isAcceptableRemoteId(dvr::UString const& remoteId);
    // Whether a setting received from the remote recorder may be applied to the local object of these
    // settings: what dvr::mayTakeReceivedSetting allows (live values when liveValues is set: the
    // standing observation of a proxy, whose unsaved values, a button's state, are what it mirrors),
    // and never the names that make up the local object's identity ("uuid", "legacyname", "original",
    // "identifier"), by which the mirror finds it again.
    static bool mayTakeFromPeer(dvrSettingSet const& settings, dvr::UString const& name, bool liveValues = false);

    // Binds to the link (not owned; it must outlive the binding; null unbinds) with the handler that
    // receives the mirrored settings.
    void bind(dvrDevice_client* link, dvrSharedObject<dvrResponseHandler> handler);
    // The bound link; read it under mutex() to use it.
    dvrDevice_client* device() const;
    std::recursive_mutex& mutex() const { return m_mutex; }

    // The proxy's "original" in id; false when it is not an acceptable remote id.
    bool remoteId(dvr::UString& id) const;
    // Adds or removes a party that wants the mirrored settings; the observe request stands while any
    // is left, and is made anew when "original" changed. Nothing without a link or without an
    // acceptable remote id. A link that does not carry lines registers no request and adds no
    // receiver.
    void setReceivingSettings(bool on, void* receiver);
    // Disconnected or Waiting: the receiver stops wanting the settings and the proxy is handed over
    // for deletion (when a core is running and the proxy lives in a handle). Other states do nothing.
    void onNetworkStateChanged(dvrConnection::State state, void* receiver);

private:
    dvrObject& m_proxy;
    mutable std::recursive_mutex m_mutex;
    dvrDevice_client* m_device = nullptr; // guarded by m_mutex, as are the three below
    std::uint32_t m_requestId = 0;
    std::set<void*> m_receivers;
    dvrSharedObject<dvrResponseHandler> m_responseHandler;
};
