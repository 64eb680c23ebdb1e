// Tests of the certificate warning dialog: its element tree by mode, the answer its buttons store in
// the linking device's setting, and the close of every dialog of that device on the setting's change.
#include "objects/tests/object_fixture.h"
#include "runtime/login_state.h"
#include "users/tests/users_fixture.h"
#include "window/tests/window_fixture.h"
#include "window/window_events.h"
#include "windows/certificate_warning_dialog.h"

#include <UnitTest++/UnitTestPP.h>

#include <string>
#include <vector>

using window_fixture::EventRecorder;
using window_fixture::xmlOf;

namespace {

// A linking device "linkA" with the answer setting, listed by the directory.
struct LinkingDevice {
    // The dialogs find their device through the directory by the name "linkA", which only
    // "legacyname" carries here, so the setting is filled before the device is listed.
    LinkingDevice()
    {
        device->getSettingSet()->addHidden(dvr::US("legacyname"), DVR_VALUE_STRING);
        device->getSettingSet()->setSn(dvr::US("legacyname"), dvr::US("linkA"));
        // Starts empty, meaning no answer yet; the dialog's buttons write "accept" or "decline"
        // into it.
        device->getSettingSet()->add(dvr::US("certaccept"), dvr::US("Accept signal"), dvr::UString(),
                                     {DVR_TEXT, DVR_VALUE_STRING}, DVR_SETTING_NOSAVE);
        // The list takes a second reference beside the member, so the device goes only after both
        // are dropped.
        environment.devices.push_back(dvrSharedObject<dvrObject>(device));
    }
    dvr::UString answer() const { return device->getSettingSet()->getS(dvr::US("certaccept")); }

    // Declared before the device, so it is built first and torn down last, after the member's
    // reference has gone.
    users_fixture::Environment environment;
    dvrSharedObject<object_fixture::Sample> device{new object_fixture::Sample(dvr::US("remoteserver"))};
};

// Compared as a whole, so the order of attributes and elements counts as well. The fingerprint
// "ab12" has to appear twice, in the image's address and as its title, and the peer's address
// inside the first text.
std::string const unknownXml =
    "<window draggable=\"true\" fullscreen=\"false\" height=\"400\" id=\"certwarningdialog\" resizable=\"true\" "
    "title=\"Unknown certificate\" type=\"dialog\" width=\"600\">"
    "<content id=\"certwarningdialogcontent\" title=\"\"><row>"
    "<image id=\"fingerprint\" src=\"/hash/?hexhash=ab12\" title=\"ab12\"/>"
    "<content id=\"certwarningtexts\" title=\"\">"
    "<text text=\"Establishing connection to a previously unknown recorder at 10.0.0.5:60554.\" "
    "type=\"normal\"/><linebreak/>"
    "<text text=\"Please make sure the fingerprint on the left matches the fingerprint on the server.\" "
    "type=\"normal\"/>"
    "</content></row>"
    "<row buttonrow=\"true\"><button id=\"acceptcertbutton\" label=\"Accept\"/>"
    "<button id=\"declinecertbutton\" label=\"Decline\"/></row></content></window>";

} // namespace

SUITE(CertificateWarningDialog)
{
    TEST_FIXTURE(LinkingDevice, TheTreeFollowsTheMode)
    {
        KCertificateWarningDialog const unknown(KCertificateWarningDialog::Unknown, dvr::US("ab12"), dvr::US("linkA"),
                                                dvr::US("10.0.0.5:60554"));
        CHECK_EQUAL(unknownXml, xmlOf(unknown));

        KCertificateWarningDialog const changed(KCertificateWarningDialog::Changed, dvr::US("ab12"), dvr::US("linkA"),
                                                dvr::US("10.0.0.5:60554"));
        // Only the parts that differ from the unknown mode are looked for: the title, and the
        // texts that end the content with the question.
        std::string const xml = xmlOf(changed);
        CHECK(xml.find("title=\"Certificate has changed!\"") != std::string::npos);
        CHECK(xml.find("<text text=\"The certificate of the recorder at 10.0.0.5:60554 has changed!\" type=\"normal\"/>"
                       "<text text=\"Unless the server has been reinstalled or replaced, there is reason to suspect an "
                       "attempt of man-in-the-middle attack.\" type=\"normal\"/><linebreak/>"
                       "<text text=\"Please make sure the fingerprint on the left matches the fingerprint on the "
                       "server.\" type=\"normal\"/><linebreak/><text text=\"Accept the certificate?\" type=\"normal\"/>"
                       "</content>") != std::string::npos);

        // Without the device there is only the title.
        KCertificateWarningDialog const orphan(KCertificateWarningDialog::Changed, dvr::US("ab12"), dvr::US("nothing"),
                                               dvr::US("10.0.0.5:60554"));
        // The element closes itself: with no device there are no texts, no image and no buttons,
        // so nothing in this dialog can be answered.
        CHECK_EQUAL("<window draggable=\"true\" fullscreen=\"false\" height=\"400\" id=\"certwarningdialog\" "
                    "resizable=\"true\" title=\"Certificate has changed!\" type=\"dialog\" width=\"600\"/>",
                    xmlOf(orphan));
    }

    // Two pages show the dialog; one answer closes both, and the opener's reset closes nothing more
    // than the close already asked.
    TEST_FIXTURE(LinkingDevice, AnAnswerOnOnePageClosesEveryDialogOfTheDevice)
    {
        // Gives the clicks the rights they need; without it they would be refused, as in the test
        // of the login below.
        dvr::LoginState::SystemScope const system;
        // Both dialogs are made anew for each answer, because those of the round before have
        // already been asked to close.
        for (auto const& [button, stored] :
             {std::pair{"acceptcertbutton", "accept"}, {"declinecertbutton", "decline"}}) {
            KCertificateWarningDialog first(KCertificateWarningDialog::Unknown, dvr::US("ab"), dvr::US("linkA"),
                                            dvr::US("h:1"));
            // Never clicked: it can learn of the answer only through the change of the setting
            // that both dialogs share.
            KCertificateWarningDialog second(KCertificateWarningDialog::Unknown, dvr::US("ab"), dvr::US("linkA"),
                                             dvr::US("h:1"));
            // Listens to the second dialog alone, and is declared after it so that it goes before
            // the window it listens to.
            EventRecorder closes(second, {KEVT_CLOSE_REQUESTED});
            first.element(dvr::UString::fromUTF8(button))->click(dvr::UString());
            CHECK_EQUAL(std::string(stored), answer().getUTF8());
            CHECK(first.isCloseRequested() && second.isCloseRequested());
            // One answer must raise exactly one close request; a dialog that reacted twice to the
            // same change would give 2 here.
            CHECK_EQUAL(1u, closes.events.size());
            // Empties the answer again, so the next round's click is a real change and the third
            // dialog opens on a device without an answer.
            device->getSettingSet()->setSn(dvr::US("certaccept"), dvr::UString());
        }
        // Another setting's change closes nothing.
        KCertificateWarningDialog third(KCertificateWarningDialog::Unknown, dvr::US("ab"), dvr::US("linkA"),
                                        dvr::US("h:1"));
        // The same device and the same set of settings, but another name: the dialog has to look
        // at which setting changed, not just that one did.
        device->getSettingSet()->setIn(dvr::US("count"), 3);
        CHECK(!third.isCloseRequested());
    }

    TEST_FIXTURE(LinkingDevice, OnlyALoginThatMaySetTheSystemUpAnswers)
    {
        KCertificateWarningDialog dialog(KCertificateWarningDialog::Changed, dvr::US("ab"), dvr::US("linkA"),
                                         dvr::US("h:1"));
        // Compares the whole list, so an additional right would fail as much as a missing one.
        CHECK(dialog.rightsRequired().rights() == std::vector<Window::AccessRight>{Window::Setup});
        // Nobody is logged in here, so "c_setup" is refused.
        dialog.element(dvr::US("acceptcertbutton"))->click(dvr::UString());
        // The refusal has to come before the setting is written. The dialog stays open, since its
        // close follows from the change of the setting and there was none.
        CHECK(answer().empty() && !dialog.isCloseRequested());
    }

    TEST_FIXTURE(LinkingDevice, AnswersAfterTheDeviceWentDoNothing)
    {
        // With the rights granted, the missing device is the only reason left for the click to do
        // nothing.
        dvr::LoginState::SystemScope const system;
        auto* const dialog = new KCertificateWarningDialog(KCertificateWarningDialog::Unknown, dvr::US("ab"),
                                                           dvr::US("linkA"), dvr::US("h:1"));
        // The list and the member each hold a reference. Both are dropped before the click, or the
        // test itself would keep the device alive.
        environment.devices.clear();
        device = dvrSharedObject<object_fixture::Sample>();
        // The button outlives the device. Its handler must cope with that, and as no setting can
        // change, no close is asked either.
        dialog->element(dvr::US("acceptcertbutton"))->click(dvr::UString());
        CHECK(!dialog->isCloseRequested());
        delete dialog;
    }
}
