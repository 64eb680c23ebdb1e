// dvrCounter_client: the proxy of a counter on another recorder, reached through a client link.
#pragma once

#include "devices/counter.h"
#include "link/device_client.h"
#include "link/remote_proxy_link.h"
#include "runtime/shared_object.h"
#include "runtime/signal.h"
#include "runtime/tls.h"

// A counter of type "internalcounter_client" that mirrors a counter of the recorder at the other end
// of a client link (dvrDevice_client). The hidden setting "original" holds the remote counter's id.
//
// Mirroring: a standing "observesettings <original>" request on the link brings every setting of the
// remote counter and every later change; they are applied locally with s_redirect cleared, so they
// are neither sent back nor recorded in the local event database. Local changes are forwarded as
// "console set internalcounter <original> <setting> <int|string> <value>" and not stored by the proxy
// itself: clearing writes 1 to "clearcountbutton", which makes the remote counter clear itself, and
// the new count comes back through the mirror. setValue is the counter's own: the proxy's "count"
// changes at once, the forwarded line changes the remote counter, and the value is recorded under the
// proxy's name here. increment does nothing: "incrementcounter" naming a proxy changes neither side.
//
// The report reads the remote recorder's event database over the link's record source.
//
// What a peer sends cannot break a forwarded line: a remote id is accepted only without white space
// or control characters (dvrRemoteProxyLink::isAcceptableRemoteId), and nothing is forwarded or
// requested while "original", the setting name or the value holds a line break.
//
// The link, the observe request and the deletion through the proxy's own handle when the link
// reports Disconnected or Waiting are the shared part of the remote proxies (dvrRemoteProxyLink).
//
// Threads: answers arrive on the link's receiving thread, changes on any.
class dvrCounter_client : public dvrCounter {
public:
    // Sets "original" to "none".
    dvrCounter_client();
    // Leaves the link's state signal; the response handler stops calling once it hears of the end.
    ~dvrCounter_client() override;

    // The proxy of the remote counter with that id on the link: named after the id when it is a UUID,
    // else after the id, "_" and the link's name; its device host is the link's name, "original" the
    // id, and it mirrors the remote counter from now on. An empty handle, and nothing sent, for an id
    // with white space or control characters. Adding it to the core is the caller's.
    static dvrSharedObject<dvrCounter_client> makeProxy(dvrDevice_client& link, dvr::UString const& remoteId);

    dvr::UString getType() const override;

    // Binds the proxy to the link (not owned; it must outlive the binding), starts mirroring and
    // follows the link's state.
    void setDevice(dvrDevice_client* link);
    dvrDevice_client* getDevice();
    // Adds or removes a party that wants the mirrored settings; the observe request stands while any
    // is left. Nothing without a link. A link that does not carry lines registers no request and adds
    // no receiver.
    void setReceivingSettings(bool on, void* receiver);
    // Disconnected or Waiting: stops mirroring and asks for the proxy's deletion. Other states do
    // nothing.
    void onNetworkStateChanged(dvrConnection::State state);
    // Applies one answer of the observe request; secrets, settings local to this recorder and the
    // proxy's identity ("original", "uuid", "legacyname") are skipped, an "int" that is not wholly a
    // number too.
    void receiveSettings(unsigned char const* data, unsigned length, unsigned id);

    // Nothing: a proxy is set and cleared, not counted.
    void increment(int step) override;
    // Writes 1 to "clearcountbutton" through the command path, which asks the remote counter to clear.
    void clearCount() override;
    // The remote counter's stored values under the proxy's name, read from the remote recorder's
    // index over the link's record source; empty without a link or when the remote database cannot be
    // opened.
    std::vector<ReportData> getReport(long from, long to) const override;
    // Stores nothing (the setting set stored the value before it called this); while s_redirect is
    // set on this thread, forwards the line to the remote counter.
    void handleCommand(dvrCommand const& command) override;

    // Per thread: whether local changes are forwarded to the remote recorder; true until changed.
    static dvr::TLS<bool> s_redirect;

private:
    // The response handler's callback.
    void onAnswer(unsigned char* data, unsigned length, unsigned id) { receiveSettings(data, length, id); }

    dvrRemoteProxyLink m_link{*this};
    dvr::MemberSlot<dvrCounter_client, dvrConnection::State> stateSlot{this, &dvrCounter_client::onNetworkStateChanged};
};
