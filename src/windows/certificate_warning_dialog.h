// KCertificateWarningDialog: asks the operator whether the recorder may trust the certificate that
// another recorder presents while a link to it is being opened.
#pragma once

#include "runtime/weak_shared_object.h"
#include "window/window.h"

class dvrObject;

// A 600 x 400 dialog "certwarningdialog" titled "Unknown certificate" (mode Unknown) or "Certificate
// has changed!" (any other mode). It shows the presented fingerprint as a picture drawn from it (the
// server's "/hash/" route) beside texts naming the other recorder's address, and the buttons
// "Accept" and "Decline", which store "accept" or "decline" in the linking device's setting
// "certaccept" (without a console line); the connection opener polls that setting. Every dialog of
// that device closes as soon as the setting changes, whoever changed it. For a device name that no
// device carries it shows its title only and closes only when its page closes it.
//
// Only a login that may set the system up ("c_setup") sees it and may answer it: accepting the
// certificate of a man in the middle would hand it the link.
//
// Made on the thread that runs the "certdialog" command and handed to each open page, which owns it
// from then on (a page whose login may not see it drops it); its buttons run on that page's thread; the setting's
// change arrives on the thread that made it and only requests the close.
class KCertificateWarningDialog : public Window {
public:
    enum Mode : int { Unknown = 0, Changed = 1 };

    KCertificateWarningDialog(Mode mode, dvr::UString const& fingerprint, dvr::UString const& deviceName,
                              dvr::UString const& address);
    ~KCertificateWarningDialog() override;

    AccessRights rightsRequired() const override;

    using Window::receiveNotify;
    // A change of the device's "certaccept" closes the dialog; everything else is ignored.
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data) override;

private:
    void onAccepted(wxEvent& event);
    void onDeclined(wxEvent& event);
    void answer(char const* value);

    dvrWeakSharedObject<dvrObject> m_device;
};
