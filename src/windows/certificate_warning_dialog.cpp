// The certificate warning dialog: its element tree by mode, the answer stored in the device's
// setting and the close on that setting's change.
#include "windows/certificate_warning_dialog.h"

#include "objects/object.h"
#include "objects/setting.h"
#include "objects/setting_set.h"
#include "users/directory.h"
#include "window/window_containers.h"
#include "window/window_events.h"
#include "window/window_inputs.h"
#include "window/window_link.h"

namespace {

dvr::UString const acceptSetting = dvr::US("certaccept");

dvr::UString titleOf(KCertificateWarningDialog::Mode mode)
{
    return WindowElement::usa_(mode == KCertificateWarningDialog::Unknown ? dvr::US("Unknown certificate")
                                                                          : dvr::US("Certificate has changed!"));
}

// The catalogue's sentence with the address in place of its "%s".
dvr::UString withAddress(char const* sentence, dvr::UString const& address)
{
    dvr::UString const translated = WindowElement::usa_(dvr::UString::fromUTF8(sentence));
    std::string text = translated.getUTF8();
    std::size_t const slot = text.find("%s");
    if (slot != std::string::npos)
        text.replace(slot, 2, address.getUTF8());
    return dvr::UString::fromUTF8(text);
}

} // namespace

KCertificateWarningDialog::KCertificateWarningDialog(Mode mode, dvr::UString const& fingerprint,
                                                     dvr::UString const& deviceName, dvr::UString const& address)
    : Window(dvr::US("certwarningdialog"), titleOf(mode), {600, 400})
{
    dvrSharedObject<dvrObject> const device = dvr::directory().device(deviceName);
    if (!device)
        return;
    m_device = device;
    device->getSettingSet()->addObserver(this, DVR_NOTIFY_SETTING_CHANGE);

    WindowContent* const content = addContent(dvr::UString(), dvr::US("certwarningdialogcontent"));
    WindowRow* const pictureRow = content->addRow(dvr::UString());
    // The fingerprint goes into the picture's address as it came: the hash route reads hex digits only.
    pictureRow->addImage(dvr::US("fingerprint"), dvr::US("/hash/?hexhash=") + fingerprint)->setTitle(fingerprint);
    WindowContent* const texts = pictureRow->addContent(dvr::US("certwarningtexts"), dvr::UString());
    dvr::UString const matching =
        usa_(dvr::US("Please make sure the fingerprint on the left matches the fingerprint on the server."));
    if (mode == Unknown) {
        texts->addText(withAddress("Establishing connection to a previously unknown recorder at %s.", address),
                       dvr::UString());
        texts->addLineBreak();
        texts->addText(matching, dvr::UString());
    } else {
        texts->addText(withAddress("The certificate of the recorder at %s has changed!", address), dvr::UString());
        texts->addText(usa_(dvr::US("Unless the server has been reinstalled or replaced, there is reason to suspect an "
                                    "attempt of man-in-the-middle attack.")),
                       dvr::UString());
        texts->addLineBreak();
        texts->addText(matching, dvr::UString());
        texts->addLineBreak();
        texts->addText(usa_(dvr::US("Accept the certificate?")), dvr::UString());
    }
    WindowRow* const buttons = content->addRow(dvr::UString());
    buttons->buttonRow = true;
    buttons->addButton(dvr::US("acceptcertbutton"), usa_(dvr::US("Accept")))
        ->Bind(wxEventTypeTag<wxEvent>(KEVT_CLICKED), &KCertificateWarningDialog::onAccepted, this);
    buttons->addButton(dvr::US("declinecertbutton"), usa_(dvr::US("Decline")))
        ->Bind(wxEventTypeTag<wxEvent>(KEVT_CLICKED), &KCertificateWarningDialog::onDeclined, this);
}

KCertificateWarningDialog::~KCertificateWarningDialog()
{
    detachNotifiers();
}

void KCertificateWarningDialog::receiveNotify(dvrNotifier*, dvrNotifyFlag flag, dvrNotifyData* data)
{
    if (isChangeOfSetting(flag, data, acceptSetting))
        requestClose();
}

void KCertificateWarningDialog::onAccepted(wxEvent&)
{
    answer("accept");
}

void KCertificateWarningDialog::onDeclined(wxEvent&)
{
    answer("decline");
}

Window::AccessRights KCertificateWarningDialog::rightsRequired() const
{
    return {Window::Setup};
}

void KCertificateWarningDialog::answer(char const* value)
{
    dvrSharedObject<dvrObject> const device = m_device.get();
    // Trusting a certificate is setting the system up: the right is asked again at the answer.
    if (!device || !hasRights())
        return;
    // Stored directly: the answer is no setting of the settings file, and its change closes every
    // dialog of the device.
    device->getSettingSet()->setSn(acceptSetting, dvr::UString::fromUTF8(value));
}
