// Tests of the window: its XML as page window and dialog, its content areas and button rows, the
// rights it requires, the periodic refresh and the requests it raises for its page.
#include "window/window.h"

#include "objects/tests/core_services_fake.h"
#include "runtime/login_state.h"
#include "testing/case_check.h"
#include "window/tests/window_fixture.h"
#include "window/window_containers.h"
#include "window/window_events.h"
#include "window/window_inputs.h"
#include "window/window_request_events.h"
#include "window/window_text.h"

#include <UnitTest++/UnitTestPP.h>

#include <functional>
#include <set>
#include <string>

using window_fixture::EventRecorder;
using window_fixture::Probe;
using window_fixture::xmlOf;

namespace {

// The core's answer to rights questions: the rights in the set pass, and every question is noted.
class RightsFake : public objects_fixture::CoreServicesFake {
public:
    // Granted names are compared as exact text. The set is const, so a test that needs other
    // rights installs another fake instead of changing this one.
    explicit RightsFake(std::set<std::string> granted) : m_granted(std::move(granted)) {}
    bool hasRights(dvr::UString const& right) override
    {
        // Noted before the answer is known, so a refused right also appears in the list, as its
        // last entry when the asking stops there.
        asked.push_back(right.getUTF8());
        return m_granted.count(right.getUTF8()) != 0;
    }
    std::vector<std::string> asked;

private:
    std::set<std::string> const m_granted;
};

using InstalledRights = objects_fixture::InstalledCoreServices<RightsFake>;

// A window whose required rights come from the test. Window::hasRights reads them through the
// virtual rightsRequired, so overriding that one method is enough to drive the whole check.
class RightsWindow : public Window {
public:
    explicit RightsWindow(AccessRights rights) : Window(dvr::US("r")), m_rights(std::move(rights)) {}
    AccessRights rightsRequired() const override { return m_rights; }

private:
    AccessRights const m_rights;
};

} // namespace

SUITE(WindowRoot)
{
    // The texts are compared whole, so the order of the attributes counts as much as their values.
    // The sizes show what makes a dialog: 0 x 300 gives a plain page window and even its title is
    // left out, while 400 x 0 and -1 x 2 both give dialogs. The width decides here, and a negative
    // one counts as set.
    TEST(GoldenXmlOfPageWindowsAndDialogs)
    {
        struct Case {
            char const* name;
            std::function<std::unique_ptr<Window>()> make;
            char const* expected;
        } const cases[] = {
            {"page window", [] { return std::make_unique<Window>(dvr::US("main")); }, "<window id=\"main\"/>"},
            {"page window with size 0 x 300",
             [] { return std::make_unique<Window>(dvr::US("p"), dvr::US("Title"), math::Size_template<int>(0, 300)); },
             "<window id=\"p\"/>"},
            {"dialog 400 x 0",
             [] { return std::make_unique<Window>(dvr::US("d"), dvr::US("Ask"), math::Size_template<int>(400, 0)); },
             "<window draggable=\"true\" fullscreen=\"false\" height=\"0\" id=\"d\" resizable=\"true\" "
             "title=\"Ask\" type=\"dialog\" width=\"400\"/>"},
            {"dialog without close button, fullscreen, empty title",
             [] {
                 // An empty title is still written for a dialog, as title="". Taking the close
                 // button away adds two attributes, showCloseButton and closeOnEscape, both
                 // "false".
                 auto dialog = std::make_unique<Window>(dvr::US("d"), dvr::UString(), math::Size_template<int>(-1, 2));
                 dialog->setShowCloseButton(false);
                 dialog->setFullscreen();
                 return dialog;
             },
             "<window closeOnEscape=\"false\" draggable=\"true\" fullscreen=\"true\" height=\"2\" id=\"d\" "
             "resizable=\"true\" showCloseButton=\"false\" title=\"\" type=\"dialog\" width=\"-1\"/>"},
            {"dialog with its close button shown again",
             [] {
                 // Showing the button again removes both attributes; they are not written as
                 // "true".
                 auto dialog = std::make_unique<Window>(dvr::US("d"), dvr::US("T"), math::Size_template<int>(1, 1));
                 dialog->setShowCloseButton(false);
                 dialog->setShowCloseButton(true);
                 return dialog;
             },
             "<window draggable=\"true\" fullscreen=\"false\" height=\"1\" id=\"d\" resizable=\"true\" title=\"T\" "
             "type=\"dialog\" width=\"1\"/>"},
            {"window with an OK row",
             [] {
                 // The area gets the fixed id "c1" because an area that the window makes itself
                 // has a generated numeric id, which a fixed text could not name. The single OK
                 // button has the control type close, unlike the OK of addOkCancelRow, which
                 // submits.
                 auto window = std::make_unique<Window>(dvr::US("w"));
                 window->addContent(dvr::US("C"), dvr::US("c1"));
                 window->addOkRow();
                 return window;
             },
             "<window id=\"w\"><content id=\"c1\" title=\"C\"><row buttonrow=\"true\">"
             "<button controltype=\"close\" id=\"ok\" label=\"OK\"/></row></content></window>"},
        };
        for (auto const& test : cases) {
            // Each case builds its own window, so no setting carries over to the next one.
            std::unique_ptr<Window> const window = test.make();
            CHECK_CASE_EQUAL(test.name, std::string(test.expected), xmlOf(*window));
        }
    }

    // Two rules are easy to confuse: new children go into the last content area, whereas content()
    // returns the first.
    TEST(ChildrenGoIntoTheLastContentAreaWhichIsMadeWhenMissing)
    {
        Window window(dvr::US("w"));
        CHECK(window.content() == nullptr);
        // No area exists yet, so this call makes one with an empty title and puts the text in it.
        WindowText* const first = window.addText(dvr::US("a"), dvr::US("a"));
        WindowContent* const made = window.content();
        CHECK(made != nullptr);
        // A failed CHECK only records the failure and the test runs on, so this return keeps the
        // lines below from using a null pointer.
        if (made == nullptr)
            return;
        CHECK(made->title().empty());
        // The generated id is checked by its form only: one to 19 decimal digits.
        std::string const madeId = made->id().getUTF8();
        CHECK(!madeId.empty() && madeId.size() <= 19 && madeId.find_first_not_of("0123456789") == std::string::npos);
        // The text is listed in the area's children, yet its parent is the window. Code that
        // climbs from an element by parent() therefore skips the content area.
        CHECK(first->parent() == &window && made->children().front() == first);
        CHECK(first->window() == &window);

        WindowContent* const second = window.addContent(dvr::US("Second"), dvr::US("keep"));
        WindowText* const later = window.addText(dvr::US("b"), dvr::US("b"));
        CHECK(second->id() == "keep");
        // Still the first area, although "b" has just gone into the second.
        CHECK(window.content() == made);
        CHECK(second->children().size() == 1 && second->children().front() == later);
        // Two areas and no texts: "a" and "b" are children of their areas and are not counted
        // here.
        CHECK_EQUAL(2u, window.children().size());
    }

    // Each call returns only the confirming button; its partner has to be looked up by id. The
    // confirming buttons submit and "no" and "cancel" close.
    TEST(ButtonRowsAndTheButtonTheyReturn)
    {
        Window window(dvr::US("w"));
        WindowButton* const yes = window.addYesNoRow();
        WindowButton* const ok = window.addOkCancelRow();
        CHECK(yes->id() == "yes" && yes->label() == "Yes" && yes->controlType() == WindowButton::Submit);
        // The lookup by id reaches through the content area and the row. The cast also fails on
        // null, so one check covers both a missing element and one of another type.
        auto const* const no = dynamic_cast<WindowButton const*>(window.element(dvr::US("no")));
        CHECK(no != nullptr && no->controlType() == WindowButton::Close);
        CHECK(ok->id() == "ok" && ok->controlType() == WindowButton::Submit);
        auto const* const cancel = dynamic_cast<WindowButton const*>(window.element(dvr::US("cancel")));
        CHECK(cancel != nullptr && cancel->label() == "Cancel" && cancel->controlType() == WindowButton::Close);
        // A button's parent is its row, unlike a text added to the window, whose parent is the
        // window itself.
        auto const* const row = dynamic_cast<WindowRow const*>(yes->parent());
        CHECK(row != nullptr && row->buttonRow && row->id().empty());
    }

    // The names are what the core is asked for, so they must match its spelling exactly. The
    // values 10 and -1 lie just outside the table on either side and give the empty name.
    TEST(RightNames)
    {
        struct Case {
            int value;
            char const* name;
        } const cases[] = {{0, "c_users"}, {1, "c_groups"}, {2, "c_rules"}, {3, "c_devsetup"}, {4, "c_camsetup"},
                           {5, "c_recspaces"}, {6, "c_live"}, {7, "c_setup"}, {8, "c_rec"}, {9, "c_quit"},
                           {10, ""}, {-1, ""}};
        for (auto const& test : cases)
            CHECK_CASE_EQUAL(test.value, std::string(test.name),
                             Window::toString(static_cast<Window::AccessRight>(test.value)).getUTF8());
    }

    // A refusal ends the questions. With Users and Live required and only "c_live" granted,
    // "c_users" is refused and Live is never asked. With Live and Quit, the first passes and the
    // second is refused, so both names are noted.
    TEST(RightsAreAskedInOrderUntilTheFirstRefusal)
    {
        struct Case {
            char const* name;
            Window::AccessRights required;
            std::set<std::string> granted;
            bool expected;
            std::vector<std::string> asked;
        } const cases[] = {
            {"none required, nothing granted", {}, {}, true, {}},
            {"all granted", {Window::Live, Window::Setup}, {"c_live", "c_setup"}, true, {"c_live", "c_setup"}},
            {"first refused", {Window::Users, Window::Live}, {"c_live"}, false, {"c_users"}},
            {"second refused", {Window::Live, Window::Quit}, {"c_live"}, false, {"c_live", "c_quit"}},
            {"unknown right asked by the empty name", {static_cast<Window::AccessRight>(12)}, {""}, true, {""}},
        };
        for (auto const& test : cases) {
            // The fake must be in place before hasRights puts its questions; a new one for each
            // case starts with an empty list.
            InstalledRights rights(test.granted);
            RightsWindow const window(test.required);
            CHECK_CASE_EQUAL(test.name, test.expected, window.hasRights());
            CHECK_CASE(test.name, rights.asked == test.asked);
        }
        Window::AccessRights set;
        // add returns the set, so calls can be chained; the & operator tells whether a right is a
        // member.
        set.add(Window::Rules).add(Window::DeviceSetup);
        CHECK(set & Window::Rules);
        CHECK(!(set & Window::Live));
        CHECK_EQUAL(2u, set.rights().size());
    }

    // The same window is asked twice with nothing granted, so only the login state can explain the
    // different answers.
    TEST(TheSystemLoginPassesEveryRightWithoutAsking)
    {
        InstalledRights rights(std::set<std::string>{});
        RightsWindow const window({Window::Users, Window::Quit});
        {
            // The system login lasts as long as this object, so the inner braces mark where it
            // ends.
            dvr::LoginState::SystemScope const system;
            CHECK(window.hasRights());
        }
        CHECK(!window.hasRights());
        // The single entry comes from the second call, which stopped at its first refusal. Had the
        // system login asked anything, more names would stand here.
        CHECK(rights.asked == std::vector<std::string>{"c_users"});
    }

    // The first refresh fixes the list of elements to walk. "before" is in it and counts three
    // calls; "after" joins later and stays at 0 although its rate is the same. An element that
    // needs refreshing must therefore be added before the first call.
    TEST(RefreshWalksTheElementsGatheredOnTheFirstCall)
    {
        Window window(dvr::US("w"));
        auto* const before = new Probe(&window, dvr::US("before"));
        before->rate = 500;
        // Naming the window as parent in the constructor does not list the probe among its
        // children; addChild does that and hands it to the window, which deletes it.
        window.addChild(before, WindowElementContainer::Append);
        window.refresh();
        auto* const after = new Probe(&window, dvr::US("after"));
        after->rate = 500;
        window.addChild(after, WindowElementContainer::Append);
        window.refresh();
        window.refresh();
        CHECK_EQUAL(3, before->refreshes);
        CHECK_EQUAL(0, after->refreshes);
    }

    // Texts that a request does not use are expected empty. Both notices raise the same event
    // type, so only the negative flag tells "Failed" from "Saved".
    TEST(RequestsCarryTheWindowIdAndTheirTexts)
    {
        struct Case {
            char const* name;
            std::function<void(Window&)> request;
            wxEventType type;
            char const* first;
            char const* second;
            int negative;
        } const cases[] = {
            {"show", [](Window& w) { w.requestShow(); }, KEVT_SHOW_REQUESTED, "", "", 0},
            {"hide", [](Window& w) { w.requestHide(); }, KEVT_HIDE_REQUESTED, "", "", 0},
            {"busy", [](Window& w) { w.requestBusy(); }, KEVT_BUSY_REQUESTED, "", "", 0},
            {"unbusy", [](Window& w) { w.requestUnbusy(); }, KEVT_UNBUSY_REQUESTED, "", "", 0},
            {"menu", [](Window& w) { w.requestMenuUpdate(); }, KEVT_MENU_UPDATE_REQUESTED, "", "", 0},
            {"positive", [](Window& w) { w.requestPositiveNotice(dvr::US("Saved")); }, KEVT_NOTICE_REQUESTED,
             "Saved", "", 0},
            {"negative", [](Window& w) { w.requestNegativeNotice(dvr::US("Failed")); }, KEVT_NOTICE_REQUESTED,
             "Failed", "", 1},
            {"link", [](Window& w) { w.requestLink(dvr::US("/help")); }, KEVT_OPEN_LINK_REQUESTED, "/help", "", 0},
            {"save as", [](Window& w) { w.requestSaveAs(dvr::US("data"), dvr::US("f.txt")); }, KEVT_SAVE_AS_REQUESTED,
             "data", "f.txt", 0},
            {"cookie", [](Window& w) { w.requestCookie(dvr::US("user"), dvr::US("v")); }, KEVT_COOKIE_REQUESTED,
             "user", "v", 0},
            {"close", [](Window& w) { w.requestClose(); }, KEVT_CLOSE_REQUESTED, "", "", 0},
        };
        for (auto const& test : cases) {
            Window window(dvr::US("dlg"), dvr::US("T"), math::Size_template<int>(10, 10));
            // Declared after the window so that it is destroyed first: its destructor unbinds from
            // the window, which must still exist then.
            EventRecorder const page(window, {test.type});
            test.request(window);
            // Null when nothing was recorded or the event is of another class; the count checked
            // next tells the two apart.
            auto const* const event = page.at<KWindowEvent>(0);
            CHECK_CASE_EQUAL(test.name, std::size_t(1), page.events.size());
            CHECK_CASE(test.name, event != nullptr);
            // Moves on to the next case, since the checks below read the event.
            if (event == nullptr)
                continue;
            CHECK_CASE_EQUAL(test.name, std::string("dlg"), event->windowId().getUTF8());
            CHECK_CASE_EQUAL(test.name, std::string(test.first), event->firstText().getUTF8());
            CHECK_CASE_EQUAL(test.name, std::string(test.second), event->secondText().getUTF8());
            CHECK_CASE_EQUAL(test.name, test.negative, event->negative());
        }
    }

    TEST(CloseIsMarkedEvenWithoutAPageAndDialogsAndCommandsReachThePage)
    {
        Window lonely(dvr::US("l"));
        // No handler is bound, so the mark is set by the window itself and does not depend on
        // anyone receiving the event.
        lonely.requestClose();
        CHECK(lonely.isCloseRequested());

        Window window(dvr::US("w"));
        EventRecorder const page(window, {KEVT_COMMAND_REQUESTED});
        window.requestCommand(WebCommandMessage::Logout);
        auto const* const command = page.at<KWindowCommandRequestEvent>(0);
        CHECK(command != nullptr && command->command() == WebCommandMessage::Logout);
        CHECK_EQUAL("logout", WebCommandMessage::toString(WebCommandMessage::Logout).getUTF8());
        CHECK_EQUAL("openlink", WebCommandMessage::toString(WebCommandMessage::OpenLink).getUTF8());

        // The handler takes the dialog out of the event and becomes its owner; this pointer
        // deletes it at the end of the test.
        std::unique_ptr<Window> taken;
        window.Bind(wxEventTypeTag<wxEvent>(KEVT_OPEN_DIALOG_REQUESTED), [&](wxEvent& event) {
            taken.reset(dynamic_cast<KWindowDialogRequestEvent&>(event).dialog());
        });
        auto* const dialog = new Window(dvr::US("d"), dvr::US("D"), math::Size_template<int>(5, 5));
        window.requestDialog(dialog);
        CHECK(taken.get() == dialog);
    }

    TEST(ADialogNoPageTakesIsDeleted)
    {
        // Without a page's handler the dialog would be lost; the leak check of the sanitizer build
        // sees it otherwise.
        Window window(dvr::US("w"));
        // The probe's destructor writes to this flag, so it must outlive the dialog.
        bool gone = false;
        auto* const dialog = new Window(dvr::US("d"), dvr::US("D"), math::Size_template<int>(5, 5));
        // The probe goes down with the dialog, so the flag also shows that a deleted dialog
        // deletes its children.
        dialog->addChild(new Probe(dialog, dvr::US("p"), &gone), WindowElementContainer::Append);
        window.requestDialog(dialog);
        CHECK(gone);
    }
}
