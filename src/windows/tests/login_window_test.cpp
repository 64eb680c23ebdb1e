// Tests of the login window: its form as XML, and what each submission shows or raises for the
// accounts of a small user manager.
#include "testing/case_check.h"
#include "tools/brand.h"
#include "tools/command.h"
#include "users/group.h"
#include "users/group_manager.h"
#include "users/tests/users_fixture.h"
#include "window/tests/window_fixture.h"
#include "window/window_containers.h"
#include "window/window_events.h"
#include "window/window_text.h"
#include "windows/login_window.h"

#include <UnitTest++/UnitTestPP.h>

#include <string>
#include <vector>

using window_fixture::EventRecorder;
using window_fixture::xmlOf;

namespace {

// Expected for an unknown login, a wrong password and a submission without values alike, so the
// window does not tell which part was wrong.
char const loginFailed[] = "Login failed! Please check your username and password.";

// The user manager of the users area's fixture with an administrator "admin" (password "a"), "viewer"
// ("v") in a group that grants c_remote, "local" ("l") in a group without it and "loose" ("x")
// without group, and the recorder named "Gate 3".
class Accounts {
public:
    Accounts()
    {
        // The form test expects this value as the text line below the logo, so the name has to be
        // set before the window is built.
        environment.globals.addHidden(dvr::US("recordername"), DVR_VALUE_STRING);
        environment.globals.setSn(dvr::US("recordername"), dvr::US("Gate 3"));
        // The administrator gets neither a group nor c_remote here, and the case table still
        // expects the login to be accepted.
        admin = environment.userManager->addUser(dvr::US("admin"), dvr::US("a"), boost::none);
        viewer = environment.userManager->addUser(dvr::US("viewer"), dvr::US("v"), boost::none);
        local = environment.userManager->addUser(dvr::US("local"), dvr::US("l"), boost::none);
        loose = environment.userManager->addUser(dvr::US("loose"), dvr::US("x"), boost::none);
        std::shared_ptr<dvrGroup> const remote = environment.groupManager->createGroup(dvr::US("Remote"));
        std::shared_ptr<dvrGroup> const onSite = environment.groupManager->createGroup(dvr::US("On site"));
        dvrCommand command(dvr::US("set"));
        // Streams the parameters of the line "set group <name> c_remote int 1", so the right is
        // granted by the group's own command handler.
        command << dvr::US("group") << remote->getName() << dvr::US("c_remote") << dvr::US("int") << dvr::US("1");
        remote->handleCommand(command);
        remote->addMember(viewer);
        // This group gets no such command, so "local" is refused although it has a group, while
        // "loose" is refused for having none. The two cases stay distinct.
        onSite->addMember(local);
    }

    // Declared before the user handles, so it is built first and destroyed last. The handles are
    // released while the managers still exist.
    users_fixture::Environment environment;
    dvrSharedObject<dvrUser> admin;
    dvrSharedObject<dvrUser> viewer;
    dvrSharedObject<dvrUser> local;
    dvrSharedObject<dvrUser> loose;
};

// Submits the form as the browser does and gives back the error text afterwards.
dvr::UString submit(LoginWindow& window, char const* login, char const* password)
{
    // A null text leaves its key out of the map, which is a different submission from one whose
    // value is the empty text.
    KWindowElementContainerEvent::Values values;
    if (login != nullptr)
        values[dvr::US("loginname")] = dvr::UString::fromUTF8(login);
    if (password != nullptr)
        values[dvr::US("password")] = dvr::UString::fromUTF8(password);
    // The error text is read as soon as this returns, so the outcome must be there by then. The
    // tests that submit build their windows with a delay of zero.
    window.content()->submit(values, {});
    // A missing element and an element of another type both end as a null pointer. The placeholder
    // returned then matches no expected text and is not empty, so the calling check fails instead
    // of crashing.
    auto const* const text = dynamic_cast<WindowText const*>(window.element(dvr::US("errorText")));
    return text != nullptr ? text->text() : dvr::US("<no error text>");
}

} // namespace

SUITE(LoginWindow)
{
    TEST(TheFormInTheLoginScreenStyle)
    {
        // Not read again below, but it must live as long as the window, since its constructor
        // supplies the recorder name shown in the form.
        Accounts const accounts;
        LoginWindow const window;
        CHECK(window.isDialog() && window.rightsRequired().empty());
        CHECK(window.title() == dvr::UString::format(dvr::US("Login - %s"), getProductName()));
        // Put together at run time because the title contains the product name. The check above
        // has already compared that title with its format.
        std::string const expectedStart =
            "<window draggable=\"true\" fullscreen=\"true\" height=\"0\" id=\"logindialog\" "
            "resizable=\"true\" style=\"loginscreen\" title=\"" +
            window.title().getUTF8() + "\" type=\"dialog\" width=\"440\">";
        // The errorText element exists with an empty text before the first submission, and
        // submit() finds it by this id.
        std::string const expectedRest =
            "<content id=\"login\" style=\"loginscreen\" title=\"\">"
            "<list style=\"loginscreen\">"
            "<image id=\"loginlogo\" src=\"/images/logo.png\" title=\"\"/>"
            "<text style=\"loginscreen\" text=\"Gate 3\" type=\"normal\"/>"
            "<linebreak/>"
            "<textinput id=\"loginname\" label=\"\" placeholder=\"Username\" size=\"30\" style=\"loginscreen\" "
            "value=\"\"/>"
            "<password controltype=\"submit\" id=\"password\" label=\"\" placeholder=\"Password\" size=\"30\" "
            "style=\"loginscreen\" value=\"\"/>"
            "<linebreak/>"
            "<button controltype=\"submit\" id=\"loginbutton\" label=\"Log in\" style=\"loginscreen\"/>"
            "<linebreak/>"
            "<text id=\"errorText\" style=\"loginscreen\" text=\"\" type=\"error\"/>"
            "</list></content></window>";
        CHECK_EQUAL(expectedStart + expectedRest, xmlOf(window));
    }

    TEST(EachSubmissionIsCheckedAgainstTheUserManager)
    {
        Accounts const accounts;
        struct Case {
            char const* name;
            char const* login; // null: not submitted
            char const* password;
            // An empty handle means refusal. It decides both whether a third event is expected and
            // which user that event must carry.
            dvrSharedObject<dvrUser> accepted;
            char const* error;
        } const cases[] = {
            {"both empty", "", "", {}, loginFailed},
            {"nothing submitted", nullptr, nullptr, {}, loginFailed},
            {"unknown login", "nobody", "v", {}, loginFailed},
            {"wrong password", "viewer", "wrong", {}, loginFailed},
            {"administrator", "admin", "a", accounts.admin, ""},
            {"group with c_remote", "viewer", "v", accounts.viewer, ""},
            {"group without c_remote", "local", "l", {}, "Unauthorized access"},
            {"no group", "loose", "x", {}, "Unauthorized access"},
        };
        for (auto const& test : cases) {
            // A new window for each case, so an error text or event left by the case before cannot
            // pass for this one's.
            LoginWindow window(std::chrono::milliseconds(0));
            // What the page would see, in order: busy, unbusy, then the accepted login.
            EventRecorder const requests(window, {KEVT_BUSY_REQUESTED, KEVT_UNBUSY_REQUESTED, KEVT_LOGIN_SUCCESSFUL});
            std::string const error = submit(window, test.login, test.password).getUTF8();
            CHECK_CASE_EQUAL(test.name, std::string(test.error), error);
            std::vector<wxEventType> types;
            for (auto const& event : requests.events)
                types.push_back(event->GetEventType());
            // The busy pair is expected for refused logins too. Comparing the whole list also
            // proves that a refusal raises no success event: a wrong password must give exactly
            // two entries, "viewer" with "v" exactly three.
            std::vector<wxEventType> expected{KEVT_BUSY_REQUESTED, KEVT_UNBUSY_REQUESTED};
            if (test.accepted)
                expected.push_back(KEVT_LOGIN_SUCCESSFUL);
            CHECK_CASE(test.name, types == expected);
            // Index 2 is the place after the busy pair. A refused login has no such entry and
            // skips the branch, so a missing success event is caught by the list comparison above
            // and not here.
            if (auto const* const accepted = requests.at<LoginWindowEvent>(2)) {
                CHECK_CASE(test.name, accepted->user() == test.accepted && accepted->GetEventObject() == &window);
            }
        }
    }

    TEST(AFailureIsClearedByTheNextAttempt)
    {
        Accounts const accounts;
        // Both attempts go to the same window, unlike in the table above, because the test is
        // about what the first attempt leaves behind.
        LoginWindow window(std::chrono::milliseconds(0));
        EventRecorder const accepted(window, {KEVT_LOGIN_SUCCESSFUL});
        CHECK_EQUAL(std::string(loginFailed), submit(window, "viewer", "nope").getUTF8());
        CHECK(submit(window, "viewer", "v").empty());
        // One event after two attempts: the failed one raised none.
        CHECK_EQUAL(1u, accepted.events.size());
    }

    TEST(ACopiedEventHoldsTheUser)
    {
        Accounts const accounts;
        LoginWindowEvent const event(KEVT_LOGIN_SUCCESSFUL, nullptr, accounts.viewer);
        // wxWidgets clones an event when it is posted for later handling, so a copy has to keep
        // the dynamic type and the user. The caller owns the clone, hence the unique_ptr.
        std::unique_ptr<wxEvent> const copy(event.Clone());
        auto const* const copied = dynamic_cast<LoginWindowEvent const*>(copy.get());
        CHECK(copied != nullptr && copied->user() == accounts.viewer && copied->GetId() == 0);
    }
}
