// Tests of the button and counter windows: their elements, the question and the notice with the
// quoted label, the "del" line they run, and what they do once their object is gone.
#include "devices/counter.h"
#include "devices/internal_button.h"
#include "editors/tests/editors_fixture.h"
#include "objects/setting_set.h"
#include "objects/tests/core_services_fake.h"
#include "testing/case_check.h"
#include "tools/command.h"
#include "window/window_containers.h"
#include "window/window_inputs.h"
#include "windows/confirm_dialog.h"
#include "windows/object_settings_windows.h"

#include <UnitTest++/UnitTestPP.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The console lines the windows run, as text.
class ConsoleLines : public objects_fixture::CoreServicesFake {
public:
    // Joins the command and its parameters with single blanks, so "del" with one parameter x is
    // kept as "del x". Nothing is executed; the tests compare the text.
    void runCommand(dvrCommand const& command) override
    {
        std::string line = command.command.getUTF8();
        for (std::uint32_t i = 0; i < command.params; ++i)
            line += " " + command.param[i].getUTF8();
        lines.push_back(line);
    }
    std::vector<std::string> lines;
};

struct ObjectWindows {
    // Makes an object whose label is set through its setting set, the same way the test renames it
    // later. The handle is taken at once, so the new object has an owner before it is used.
    template <typename T> static dvrSharedObject<T> named(char const* label)
    {
        dvrSharedObject<T> made(new T);
        made->getSettingSet()->setSn(dvr::US("name"), dvr::UString::fromUTF8(label));
        return made;
    }

    // Buttons follow the main loop's tick; there is none here.
    objects_fixture::MainLoopFake const mainLoop;
    // Part of the fixture, so the recording console is in place before a test body builds a window
    // and is removed only after the body's windows are gone.
    dvr::Installed<dvr::CoreServices, ConsoleLines> console;
    editors_fixture::Page page;
};

} // namespace

SUITE(ObjectSettingsWindows)
{
    TEST_FIXTURE(ObjectWindows, RemovalAsksWithTheQuotedLabelRunsDelAndCloses)
    {
        struct Case {
            char const* name;
            // Besides returning the window, the factory hands the object out through its argument.
            // A window does not keep its object alive, so without this second handle the object
            // would be gone when the lambda returns.
            std::function<std::unique_ptr<ObjectSettingsWindow>(dvrSharedObject<dvrObject>&)> make;
            char const* question;
            char const* notice;
        } const cases[] = {
            {"button",
             [](dvrSharedObject<dvrObject>& object) {
                 dvrSharedObject<dvrInternalButton> const button = named<dvrInternalButton>("Gate");
                 // This copy outlives the local handle and keeps the button for the rest of the
                 // case.
                 object = dvrSharedObject<dvrObject>(button);
                 return std::make_unique<ButtonSettingsWindow>(button);
             },
             "Remove button `Gate'?", "+Button `Gate' removed successfully."},
            {"counter",
             [](dvrSharedObject<dvrObject>& object) {
                 dvrSharedObject<dvrCounter> const counter = named<dvrCounter>("Gate");
                 object = dvrSharedObject<dvrObject>(counter);
                 return std::make_unique<CounterSettingsWindow>(counter);
             },
             "Remove counter `Gate'?", "+Counter `Gate' removed successfully."},
        };
        // Both cases share one console and one page, which is why the end of the loop body has to
        // tidy up.
        for (Case const& test : cases) {
            dvrSharedObject<dvrObject> object;
            std::unique_ptr<ObjectSettingsWindow> const window = test.make(object);
            page.present(*window);
            CHECK_CASE_EQUAL(test.name, object->getName().getUTF8(), window->id().getUTF8());
            CHECK_CASE(test.name, !window->isDialog());
            // REQUIRE ends the test when its check fails, so the lines after it may dereference
            // the pointer.
            REQUIRE CHECK_CASE(test.name, window->content() != nullptr);
            CHECK_CASE_EQUAL(test.name, "Gate", window->content()->title().getUTF8());
            auto* const remove = editors_fixture::find<WindowButton>(*window, "remove");
            REQUIRE CHECK_CASE(test.name, remove != nullptr);
            CHECK_CASE_EQUAL(test.name, "Remove...", remove->label().getUTF8());
            // The title keeps the label the object had.
            object->getSettingSet()->setSn(dvr::US("name"), dvr::US("Renamed"));
            CHECK_CASE_EQUAL(test.name, "Gate", window->content()->title().getUTF8());
            // Put back because the expected question and notice both quote `Gate'.
            object->getSettingSet()->setSn(dvr::US("name"), dvr::US("Gate"));

            remove->click(dvr::UString());
            auto* const question = page.lastDialog<ConfirmDialog>();
            REQUIRE CHECK_CASE(test.name, question != nullptr);
            CHECK_CASE_EQUAL(test.name, "confirmuserremove", question->id().getUTF8());
            CHECK_CASE_EQUAL(test.name, test.question, question->title().getUTF8());
            CHECK_CASE(test.name, question->size() == math::Size_template<int>(400, 110));
            // Submitting the question's content is the answer "yes". The command, the notice and
            // the close request are all expected by the time it returns.
            question->content()->submit({}, {});
            CHECK_CASE_EQUAL(test.name, 1u, console.lines.size());
            // The command names the object by getName(), the same text that serves as the window's
            // id, whereas the label appears in the question and the notice.
            CHECK_CASE_EQUAL(test.name, "del " + object->getName().getUTF8(), console.lines.back());
            // The leading "+" marks a notice of success. Notices pile up over the cases, so the
            // last one is compared.
            CHECK_CASE_EQUAL(test.name, test.notice, page.notices.back());
            CHECK_CASE(test.name, window->isCloseRequested());
            // The window is destroyed at the end of this iteration while the page lives on, so it
            // is withdrawn first.
            page.withdraw(*window);
            // Without this the counter case would find two lines where it expects one.
            console.lines.clear();
        }
    }

    TEST_FIXTURE(ObjectWindows, AnObjectThatIsGoneIsNeitherAskedForNorRemoved)
    {
        // Not const, since the test releases the object by assigning an empty handle later on.
        dvrSharedObject<dvrInternalButton> button = named<dvrInternalButton>("Gate");
        ButtonSettingsWindow window(button);
        page.present(window);
        editors_fixture::find<WindowButton>(window, "remove")->click(dvr::UString());
        REQUIRE CHECK_EQUAL(1u, page.dialogs.size());
        // Fetched while the object still exists, so that the question can be answered after it is
        // gone.
        auto* const standing = page.lastDialog<ConfirmDialog>();
        // Drops the last handle. The window and the open question do not count as owners, so the
        // object ends here.
        button = dvrSharedObject<dvrInternalButton>();
        // Clicking again asks nothing; the question that stands only closes the window.
        editors_fixture::find<WindowButton>(window, "remove")->click(dvr::UString());
        CHECK_EQUAL(1u, page.dialogs.size());
        standing->content()->submit({}, {});
        // Answering still closes the window, but there is no object left to name in a "del" line
        // or a success notice, so neither appears.
        CHECK(console.lines.empty() && page.notices.empty() && window.isCloseRequested());
        page.withdraw(window);

        // Gone before the window was made: an empty window.
        CounterSettingsWindow const empty{dvrSharedObject<dvrCounter>()};
        CHECK(empty.children().empty());
    }
}
