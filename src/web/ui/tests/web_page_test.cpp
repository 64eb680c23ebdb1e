// Interactive pages over loopback: opening a page sends the connection-lost dialog, the title and the
// main window; element changes reach the browser as window messages; the browser's replies reach the
// addressed element; dialogs are refused by id and number; the system menu checks its rights.
#include "web/ui/web_page.h"

#include "page_client.h"

#include "objects/tests/core_services_fake.h"
#include "testing/case_check.h"
#include "testing/eventually.h"
#include "users/tests/users_fixture.h"
#include "window/window_containers.h"
#include "window/window_events.h"
#include "window/window_inputs.h"
#include "window/window_text.h"

#include <UnitTest++/UnitTestPP.h>
#include <json/json.h>

#include <atomic>
#include <memory>
#include <string>

using dvr::testing::eventually;
using page_testing::readCommand;
using page_testing::readMessage;
using page_testing::textFrame;

namespace {

// The main window "w": content "c" with a button "b" (a click sets the text "t" to the value) and
// the text "t".
class ClickWindow : public Window {
public:
    ClickWindow() : Window(dvr::US("w"))
    {
        addContent(dvr::US("Title"), dvr::US("c"));
        addButton(dvr::US("b"), dvr::US("Press"))
            ->Bind(wxEventTypeTag<wxEvent>(KEVT_CLICKED), &ClickWindow::onClicked, this);
        m_text = addText(dvr::US("before"), dvr::US("t"));
    }
    ~ClickWindow() override { detachNotifiers(); }

private:
    void onClicked(wxEvent& event)
    {
        if (auto const* const click = dynamic_cast<KWindowElementEvent const*>(&event))
            m_text->setText(click->value());
    }
    WindowText* m_text = nullptr;
};

// A dialog with the id given; optionally one that needs the right "c_live".
class TestDialog : public Window {
public:
    explicit TestDialog(char const* id, bool needsLive = false)
        : Window(dvr::UString::fromASCII(id), dvr::US("D"), {200, 100}), m_needsLive(needsLive)
    {
        addContent({}, dvr::US("dc"));
        addButton(dvr::US("db"), dvr::US("X"))->Bind(wxEventTypeTag<wxEvent>(KEVT_CLICKED), [this](wxEvent&) {
            ++clicks;
        });
    }
    ~TestDialog() override { detachNotifiers(); }
    AccessRights rightsRequired() const override { return m_needsLive ? AccessRights{Window::Live} : AccessRights{}; }
    inline static std::atomic<int> clicks{0};

private:
    bool const m_needsLive;
};

// A dialog that counts its destructions.
class CountedDialog : public Window {
public:
    CountedDialog() : Window(dvr::US("counted"), dvr::US("C"), {200, 100}) {}
    ~CountedDialog() override { ++destroyed; }
    inline static std::atomic<int> destroyed{0};
};

class TestPage : public page_testing::TestablePage<WebPage> {
public:
    using TestablePage::TestablePage;
    ~TestPage() override { end(); }

    // What the page holds, asked on its own thread.
    std::size_t dialogs()
    {
        std::size_t count = 0;
        onPageThread([&] { count = dialogCount(); });
        return count;
    }
    bool hasDialog(char const* id)
    {
        bool found = false;
        onPageThread([&] { found = dialog(dvr::UString::fromASCII(id)) != nullptr; });
        return found;
    }

    std::atomic<int> mainChanges{0};

protected:
    void onReady() override { open(new ClickWindow()); }
    void onMainChanged() override { ++mainChanges; }
};

struct InteractiveFixture : page_testing::PageClient {
    InteractiveFixture() { page = open<TestPage>("/webview", dvr::LoginState()); }
    void reply(std::string const& window, std::string const& content, std::string const& element,
               std::string const& control, std::string const& arg = "null")
    {
        client.write(textFrame(R"({"messagetype":"window","windowId":")" + window + R"(","contentId":")" + content +
                               R"(","elementId":")" + element + R"(","controlType":")" + control + R"(","arg":)" + arg +
                               "}"));
    }

    // Nobody logged in holds a right.
    dvr::Installed<dvr::CoreServices, objects_fixture::CoreServicesFake> core;
    std::unique_ptr<TestPage> page;
};

// A page under the system flag, while the recorder has an account: viewing that is open without a
// login, not the recorder's own host before its first account.
struct OpenViewerFixture : page_testing::PageClient {
    OpenViewerFixture()
    {
        environment.userManager->addUser(dvr::US("alice"), dvr::US("s3cret"), boost::none);
        dvr::LoginState system;
        system.forceAdminMode = true;
        page = open<TestPage>("/webview", system);
    }
    users_fixture::Environment environment;
    dvr::Installed<dvr::CoreServices, objects_fixture::CoreServicesFake> core;
    std::unique_ptr<TestPage> page;
};

} // namespace

SUITE(WebPage)
{
    // Open viewing views: the windows that change the recorder or show more than viewing are
    // refused, though the page runs under the system flag.
    TEST_FIXTURE(OpenViewerFixture, OpenViewingOpensNothingThatChangesTheRecorder)
    {
        REQUIRE CHECK(opened);
        REQUIRE CHECK(!readCommand(client, "openpage").isNull());
        for (char const* item : {"restart", "log", "gallery", "systemerrors"}) {
            client.write(textFrame(std::string(R"({"messagetype":"systemmenu","id":")") + item + "\"}"));
            Json::Value const dialog = readMessage(client);
            CHECK_CASE_EQUAL(item, "opendialog", dialog["message"]["command"].asString());
            CHECK_CASE(item, page->hasDialog("errorDialog"));
            CHECK_CASE(item, !page->hasDialog(item));
            page->onPageThread([this] { page->deleteDialog(dvr::US("errorDialog")); });
        }
        // Redirects to viewing pages still go.
        client.write(textFrame(R"({"messagetype":"systemmenu","id":"live"})"));
        CHECK_EQUAL("redirect", readMessage(client)["message"]["command"].asString());
    }

    TEST_FIXTURE(InteractiveFixture, OpeningSendsTheLostDialogTheTitleAndTheMainWindow)
    {
        REQUIRE CHECK(opened);
        Json::Value const lost = readMessage(client);
        CHECK_EQUAL("onconnectionclose", lost["message"]["command"].asString());
        Json::Value const title = readMessage(client);
        CHECK_EQUAL("settitle", title["message"]["command"].asString());
        CHECK(title["message"]["param"].asString().find(" - ") != std::string::npos);
        Json::Value const main = readMessage(client);
        CHECK_EQUAL("openpage", main["message"]["command"].asString());
        CHECK(!main["message"].isMember("param2"));
        CHECK_EQUAL("w", page->mainId());
    }

    TEST_FIXTURE(InteractiveFixture, ANewMainWindowReplacesTheOldAndItsCloseRequestStaysOnTheServer)
    {
        REQUIRE CHECK(opened);
        REQUIRE CHECK(!readCommand(client, "openpage").isNull());
        page->onPageThread([this] { page->open(new ClickWindow()); });
        CHECK(!readCommand(client, "openpage").isNull());
        CHECK_EQUAL(2, page->mainChanges.load());
        page->onPageThread([this] {
            page->mainWindow()->requestClose();
            page->positiveNotice(dvr::US("next"));
        });
        Json::Value const next = readMessage(client);
        CHECK_EQUAL("notification", next["type"].asString());
        CHECK_EQUAL("w", page->mainId());
        page->onPageThread([this] { page->clearMain(); });
        Json::Value const clear = readMessage(client);
        CHECK_EQUAL("clear", clear["message"]["command"].asString());
        CHECK_EQUAL("none", page->mainId());
        CHECK_EQUAL(3, page->mainChanges.load());
    }

    TEST_FIXTURE(InteractiveFixture, AClickReachesTheElementAndItsChangeTheBrowser)
    {
        REQUIRE CHECK(opened);
        REQUIRE CHECK(!readCommand(client, "openpage").isNull());
        reply("w", "c", "b", "click", "\"after\"");
        Json::Value const update = readMessage(client);
        CHECK_EQUAL("window", update["type"].asString());
        CHECK_EQUAL("w", update["message"]["window"].asString());
        CHECK_EQUAL("t", update["message"]["element"].asString());
        CHECK_EQUAL("after", update["message"]["text"].asString());
        // Cleared texts go out as one blank; replies naming nothing known are dropped.
        reply("w", "nope", "b", "click", "\"x\"");
        reply("x", "c", "b", "click", "\"x\"");
        reply("w", "c", "b", "Click", "\"x\"");
        reply("w", "c", "b", "click", "\"\"");
        Json::Value const cleared = readMessage(client);
        CHECK_EQUAL(" ", cleared["message"]["text"].asString());
    }

    TEST_FIXTURE(InteractiveFixture, DialogsAreRefusedByIdAndNumberAndDeletedWhenClosed)
    {
        REQUIRE CHECK(opened);
        REQUIRE CHECK(!readCommand(client, "openpage").isNull());
        page->onPageThread([this] {
            page->open(new TestDialog("d1"));
            page->open(new TestDialog("d1"));
            page->open(new TestDialog("w"));
        });
        CHECK_EQUAL(1u, page->dialogs());
        page->onPageThread([this] {
            for (int i = 2; i <= 12; ++i)
                page->open(new TestDialog(("d" + std::to_string(i)).c_str()));
        });
        CHECK_EQUAL(std::size_t(WebPage::sc_maxDialogs), page->dialogs());
        int dialogs = 0;
        while (dialogs < int(WebPage::sc_maxDialogs) && !readCommand(client, "opendialog").isNull())
            ++dialogs;
        CHECK_EQUAL(int(WebPage::sc_maxDialogs), dialogs);
        reply("d1", "", "", "closed");
        reply("d99", "", "", "closed");
        reply("w", "", "", "closed");
        CHECK(eventually("the closed dialog went", [this] { return page->dialogs() == WebPage::sc_maxDialogs - 1; }));
        CHECK_EQUAL("w", page->mainId());
    }

    // A window that another thread opens is shown from the page thread; one that a page which ended
    // never took is destroyed with the hand-over.
    TEST_FIXTURE(InteractiveFixture, WindowsOpenedFromOtherThreadsReachThePageThread)
    {
        REQUIRE CHECK(opened);
        REQUIRE CHECK(!readCommand(client, "openpage").isNull());
        // One the page's login may not see is dropped, without a no-rights dialog in its place.
        page->open(new TestDialog("hidden", true));
        page->open(new TestDialog("fromelsewhere"));
        CHECK(!readCommand(client, "opendialog").isNull());
        CHECK(page->hasDialog("fromelsewhere"));
        CHECK(!page->hasDialog("hidden") && !page->hasDialog("errorDialog"));
        int const before = CountedDialog::destroyed.load();
        page->end();
        page->open(new CountedDialog());
        CHECK(eventually("the window handed to an ended page destroyed",
                         [&] { return CountedDialog::destroyed.load() == before + 1; }));
    }

    TEST_FIXTURE(InteractiveFixture, TheSystemMenuAndWindowsCheckTheirRights)
    {
        REQUIRE CHECK(opened);
        REQUIRE CHECK(!readCommand(client, "openpage").isNull());
        // Nobody is logged in: no "c_live", so no redirect but the no-rights dialog.
        client.write(textFrame(R"({"messagetype":"systemmenu","id":"live"})"));
        Json::Value const refused = readMessage(client);
        CHECK_EQUAL("opendialog", refused["message"]["command"].asString());
        client.write(textFrame(R"({"messagetype":"systemmenu","id":"settings"})"));
        Json::Value const settings = readMessage(client);
        CHECK_EQUAL("redirect", settings["message"]["command"].asString());
        CHECK_EQUAL("/settings", settings["message"]["param"].asString());
        // A window the login may not see is never opened; a no-rights dialog stands in for it (here
        // refused, since the first one is still open).
        CHECK_EQUAL(1u, page->dialogs());
        page->onPageThread([this] { page->open(new TestDialog("live", true)); });
        CHECK(!page->hasDialog("live"));
        CHECK_EQUAL(1u, page->dialogs());
        // Messages that are not objects or have members of wrong types are dropped.
        client.write(textFrame("[1]") + textFrame(R"({"messagetype":"systemmenu","id":{}})") +
                     textFrame(R"({"messagetype":"window","windowId":[]})"));
        for (char const* item : {"feedback", "info", "log", "gallery", "systemerrors"}) {
            client.write(textFrame(std::string(R"({"messagetype":"systemmenu","id":")") + item + "\"}"));
            CHECK_EQUAL("opendialog", readMessage(client)["message"]["command"].asString());
        }
        // The restart needs "c_quit": refused like "live" (no second no-rights dialog).
        client.write(textFrame(R"({"messagetype":"systemmenu","id":"restart"})"));
        client.write(textFrame(R"({"messagetype":"systemmenu","id":"nothing"})"));
        client.write(textFrame(R"({"messagetype":"systemmenu","id":"logout"})"));
        Json::Value const logout = readMessage(client);
        CHECK_EQUAL("logout", logout["message"]["command"].asString());
        CHECK(!page->hasDialog("restart"));
    }
}
