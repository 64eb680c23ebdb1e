// Tests of the error and notice dialogs: their element trees as XML, the message of the no-rights
// dialog by the rights it is given, and the page commands of its buttons.
#include "testing/case_check.h"
#include "tools/brand.h"
#include "window/tests/window_fixture.h"
#include "window/window_events.h"
#include "window/window_request_events.h"
#include "window/window_text.h"
#include "windows/error_dialogs.h"
#include "windows/notice_dialogs.h"

#include <UnitTest++/UnitTestPP.h>

#include <string>

using window_fixture::EventRecorder;
using window_fixture::xmlOf;

namespace {

// A missing element, or one that isn't a text, gives a marker instead of a null access, so the
// comparison fails with a readable value.
dvr::UString errorTextOf(Window const& window)
{
    auto const* const text = dynamic_cast<WindowText const*>(window.element(dvr::US("errorText")));
    return text != nullptr ? text->text() : dvr::US("<no error text>");
}

} // namespace

SUITE(ErrorAndNoticeDialogs)
{
    TEST(ErrorDialogXml)
    {
        // The angle brackets are there to show that the message is escaped: they must come out as
        // "&lt;" and "&gt;" in the attribute.
        ErrorDialog const dialog(dvr::US("Disk <full>"), dvr::US("Storage"));
        CHECK(dialog.isDialog() && dialog.rightsRequired().empty());
        CHECK_EQUAL("<window draggable=\"true\" fullscreen=\"false\" height=\"300\" id=\"errorDialog\" "
                    "resizable=\"true\" title=\"Storage\" type=\"dialog\" width=\"400\">"
                    "<content id=\"errorcontent\" title=\"\">"
                    "<text id=\"errorText\" text=\"Disk &lt;full&gt;\" type=\"error\"/>"
                    "</content></window>",
                    xmlOf(dialog));
    }

    TEST(NoRightsDialogMessageByRights)
    {
        // Live anywhere in the list selects the message about recordings; the last case has it in
        // second place, behind Setup. Every other list, the empty one included, gets the general
        // message, which is the same as the title.
        struct Case {
            char const* name;
            Window::AccessRights rights;
            char const* message;
        } const cases[] = {
            {"live", {Window::Live}, "You are not authorized to view recordings."},
            {"setup", {Window::Setup}, "Unauthorized access"},
            {"none", {}, "Unauthorized access"},
            {"setup and live", {Window::Setup, Window::Live}, "You are not authorized to view recordings."},
        };
        for (auto const& test : cases) {
            NoRightsDialog const dialog(test.rights);
            CHECK_CASE(test.name, dialog.id() == "errorDialog" && dialog.title() == "Unauthorized access");
            CHECK_CASE_EQUAL(test.name, std::string(test.message), errorTextOf(dialog).getUTF8());
        }
        // The whole tree once, for one set of rights: the button row follows the text inside the
        // content, with "back" before "logout".
        NoRightsDialog const dialog({Window::Live});
        CHECK_EQUAL("<window draggable=\"true\" fullscreen=\"false\" height=\"300\" id=\"errorDialog\" "
                    "resizable=\"true\" title=\"Unauthorized access\" type=\"dialog\" width=\"400\">"
                    "<content id=\"errorcontent\" title=\"\">"
                    "<text id=\"errorText\" text=\"You are not authorized to view recordings.\" type=\"error\"/>"
                    "<row buttonrow=\"true\" id=\"row\">"
                    "<button id=\"back\" label=\"Go back to previous page\"/>"
                    "<button id=\"logout\" label=\"Logout\"/>"
                    "</row></content></window>",
                    xmlOf(dialog));
    }

    TEST(BackAndLogoutAskForTheirPageCommandsAndLeaveTheDialogOpen)
    {
        NoRightsDialog noRights({});
        UnauthorizedAccessDialog unauthorized(dvr::US("No"));
        // The casts give both entries the one type the list needs; the dialogs stay where they are
        // and are reached by pointer.
        for (Window* const dialog : {static_cast<Window*>(&noRights), static_cast<Window*>(&unauthorized)}) {
            // Close requests are recorded too, so the count of 2 below also shows that neither
            // button raised one beside its command.
            EventRecorder const commands(*dialog, {KEVT_COMMAND_REQUESTED, KEVT_CLOSE_REQUESTED});
            dialog->element(dvr::US("back"))->click({});
            dialog->element(dvr::US("logout"))->click({});
            // The events are kept in the order they were raised, so the first belongs to "back"
            // and the second to "logout".
            auto const* const back = commands.at<KWindowCommandRequestEvent>(0);
            auto const* const logout = commands.at<KWindowCommandRequestEvent>(1);
            CHECK(commands.events.size() == 2 && back != nullptr && logout != nullptr);
            // A failed CHECK is reported but doesn't end the test, so the pointers are tested
            // again before they are used.
            if (back != nullptr && logout != nullptr) {
                // Converted to int because CHECK_EQUAL prints both values when they differ.
                CHECK_EQUAL(int(WebCommandMessage::Back), int(back->command()));
                CHECK_EQUAL(int(WebCommandMessage::Logout), int(logout->command()));
            }
            CHECK(!dialog->isCloseRequested());
        }
    }

    TEST(UnauthorizedAccessDialogXml)
    {
        UnauthorizedAccessDialog const dialog(dvr::US("Go away"));
        std::string const xml = xmlOf(dialog);
        // Shares the id and title of the no-rights dialog but is 350 high, where that one is 300.
        CHECK(xml.find("height=\"350\" id=\"errorDialog\" resizable=\"true\" title=\"Unauthorized access\"") !=
              std::string::npos);
        // The row carries its id alone, without the "buttonrow" mark it has in the no-rights
        // dialog. The text is matched without a gap up to the end of the row, so a mark added here
        // would fail.
        CHECK(xml.find("<text id=\"errorText\" text=\"Go away\" type=\"error\"/><row id=\"row\">"
                       "<button id=\"back\" label=\"Go back to previous page\"/>"
                       "<button id=\"logout\" label=\"Logout\"/></row>") != std::string::npos);
    }

    TEST(ConnectionLostDialogNamesTheProductAndOnlyRefreshes)
    {
        ConnectionLostDialog const dialog;
        CHECK(dialog.isDialog() && dialog.id() == "connectionlost" && dialog.title() == "Connection error.");
        // Built from the product name at run time, so the test holds whatever name the program is
        // given.
        std::string const message = "Connection to " + getProductName().getUTF8() + " server was lost.";
        CHECK_EQUAL(message, errorTextOf(dialog).getUTF8());
        std::string const xml = xmlOf(dialog);
        // Escape and the close button are both switched off, which leaves the retry button as the
        // dialog's own way on.
        CHECK(xml.find("closeOnEscape=\"false\"") != std::string::npos);
        CHECK(xml.find("showCloseButton=\"false\"") != std::string::npos);
        CHECK(xml.find("height=\"150\"") != std::string::npos && xml.find("width=\"400\"") != std::string::npos);
        // The button is marked with the control type "refresh", and the row is matched to its
        // closing tag, so a second button would fail the test.
        CHECK(
            xml.find("<row buttonrow=\"true\"><button controltype=\"refresh\" id=\"retry\" label=\"Retry\"/></row>") !=
            std::string::npos);
    }

    TEST(ProgressDialogHoldsOneIndeterminateBar)
    {
        ProgressDialog const dialog(dvr::US("export"), dvr::US("Exporting"));
        std::string const xml = xmlOf(dialog);
        CHECK(dialog.isDialog() && dialog.size().GetHeight() == 120 && dialog.size().GetWidth() == 400);
        CHECK(xml.find("title=\"Exporting\"") != std::string::npos);
        // The closing tag of the content follows at once, so the bar is its last element. It has
        // no id and carries neither a value nor a maximum, only the mark that the progress is
        // unknown.
        CHECK(xml.find("<progressbar indeterminate=\"true\"/></content>") != std::string::npos);
    }
}
