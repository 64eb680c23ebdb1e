// dvrInternalButton_client: the proxy of a button on another recorder, reached through a client link.
#pragma once

#include "devices/internal_button.h"
#include "link/device_client.h"
#include "link/remote_proxy_link.h"
#include "runtime/shared_object.h"
#include "runtime/signal.h"
#include "runtime/tls.h"

// A button of type "internalbutton_client" that mirrors a button of the recorder at the other end of
// a client link (dvrDevice_client). The hidden setting "original" holds the remote button's id.
//
// Mirroring: a standing "observesettings <original>" request on the link brings every setting of the
// remote button and every later change; they are applied locally with s_redirect cleared, so they
// are not sent back. Local changes (the console, the web interface) are forwarded as "console set
// internalbutton <original> <setting> <int|string> <value>" and presses as "console pressbutton
// <original>"; nothing changes locally until the remote button's new values come back. The proxy's
// "state", "statedescription" and "presscounter" follow the remote button only ("presscounter" is -1
// until it arrives, so no press is reported before).
//
// What a peer sends cannot break a forwarded line: a remote id is accepted only without white space
// or control characters (isAcceptableRemoteId), and nothing is forwarded or requested while
// "original", the setting name or the value holds a line break.
//
// The link, the observe request and the deletion through the proxy's own handle when the link
// reports Disconnected or Waiting are the shared part of the remote proxies (dvrRemoteProxyLink).
//
// Threads: answers arrive on the link's receiving thread, changes on any.
class dvrInternalButton_client : public dvrInternalButton {
public:
    // Sets "original" to "none" and "presscounter" to -1.
    dvrInternalButton_client();
    // Leaves the link's state signal; the response handler stops calling once it hears of the end.
    ~dvrInternalButton_client() override;

    // Whether the text may serve as the id of a remote object: not empty, no white space, no control
    // characters (C0, DEL, C1), and valid UTF-8 (dvrRemoteProxyLink::isAcceptableRemoteId).
    static bool isAcceptableRemoteId(dvr::UString const& remoteId)
    {
        return dvrRemoteProxyLink::isAcceptableRemoteId(remoteId);
    }

    // The proxy of the remote button with that id on the link: named after the id when it is a UUID,
    // else after the id, "_" and the link's name; its device host is the link's name, "original" the
    // id, and it mirrors the remote button from now on. An empty handle, and nothing sent, for an id
    // that isAcceptableRemoteId refuses. Adding it to the core is the caller's.
    static dvrSharedObject<dvrInternalButton_client> makeProxy(dvrDevice_client& link, dvr::UString const& remoteId);

    dvr::UString getType() const override;

    // Binds the proxy to the link (not owned; it must outlive the binding), starts mirroring and
    // follows the link's state.
    void setDevice(dvrDevice_client* link);
    dvrDevice_client* getDevice();
    // Adds or removes a party that wants the mirrored settings; the observe request stands while
    // any is left. Nothing without a link. A link that does not carry lines registers no request
    // and adds no receiver.
    void setReceivingSettings(bool on, void* receiver);
    // Disconnected or Waiting: stops mirroring and asks for the proxy's deletion. Other states do
    // nothing.
    void onNetworkStateChanged(dvrConnection::State state);
    // Applies one answer of the observe request; "press", secrets, settings local to this recorder and
    // the proxy's identity ("original", "uuid", "legacyname") are skipped, an "int" that is not wholly
    // a number too.
    void receiveSettings(unsigned char const* data, unsigned length, unsigned id);

    // Sends "console pressbutton <original>" over the link; nothing without a link.
    void press() override;
    // "press" with the value 1 presses; other lines are stored locally and, while s_redirect is set
    // on this thread, forwarded to the remote button.
    void handleCommand(dvrCommand const& command) override;

    // Per thread: whether local changes are forwarded to the remote recorder; true until changed.
    static dvr::TLS<bool> s_redirect;

private:
    // The response handler's callback.
    void onAnswer(unsigned char* data, unsigned length, unsigned id) { receiveSettings(data, length, id); }

    dvrRemoteProxyLink m_link{*this};
    dvr::MemberSlot<dvrInternalButton_client, dvrConnection::State> stateSlot{
        this, &dvrInternalButton_client::onNetworkStateChanged};
};
