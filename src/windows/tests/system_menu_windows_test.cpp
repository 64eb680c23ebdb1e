// Tests of the about, feedback and restart windows over a fake of the program's services: the about
// items as elements, the feedback link and its QR code, and what confirming the restart does.
#include "editors/tests/editors_fixture.h"
#include "objects/tests/core_services_fake.h"
#include "runtime/login_state.h"
#include "runtime/service.h"
#include "testing/temp_folder.h"
#include "tools/installation_layout.h"
#include "tools/path.h"
#include "window/tests/window_fixture.h"
#include "window/window_containers.h"
#include "window/window_link.h"
#include "window/window_text.h"
#include "window/window_text_input.h"
#include "windows/system_menu_windows.h"
#include "windows/system_window_services.h"

#include <UnitTest++/UnitTestPP.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

using editors_fixture::all;

namespace {

// Builds the system menu windows apart from the running program and checks the elements, links and
// notices they produce. Fakes installed for the span of a test answer for the program's services
// and the login's rights, while the logs and gallery tests point the installation layout at a
// temporary folder. The windows have their contents as soon as they are constructed, so a test
// prepares fakes or files first and makes a new window after changing them. The restart test also
// presents its dialog on a page and submits it.
dvr::UString utf8(char const* text)
{
    return dvr::UString::fromUTF8(text);
}

class FakeProgram : public dvr::SystemWindowServices {
public:
    std::vector<about::AboutItem> aboutItems() override { return items; }
    dvr::UString versionText() override { return utf8("1.2 beta"); }
    dvr::UString buildIdentifier() override { return utf8("abc1234"); }
    dvr::UString languageName() override { return language; }
    void restart() override { ++restarts; }
    dvr::UString connectedRecorderLabel(int) override { return {}; }

    std::vector<about::AboutItem> items;
    // Stays empty until a test sets it, which is how the feedback test gets a link without lng.
    dvr::UString language;
    // Counted rather than flagged, so that a second restart would show up as 2.
    int restarts = 0;
};

// Every right, or none.
class AllOrNothing : public objects_fixture::CoreServicesFake {
public:
    // Ignores which right is asked for and reads the flag at the call, so a test can withdraw the
    // rights while the fake stays installed.
    bool hasRights(dvr::UString const&) override { return granted; }
    bool granted = true;
};

// A home folder of the test's own, with the recorder's folder (its gallery) made.
class HomeFolder {
public:
    HomeFolder() : m_previous(dvr::installationLayout())
    {
        dvr::InstallationLayout layout = m_previous;
        layout.homeDirectory = dvr::UString::fromUTF8(m_folder.path().string());
        dvr::setInstallationLayout(layout);
        // Must follow setInstallationLayout, because getPath is meant to resolve inside the
        // temporary folder and not in the previous home.
        std::filesystem::create_directories(getPath(dvrPath::Gallery).getUTF8());
    }
    // The body runs before the members are destroyed, so the old layout is back in force before
    // the temporary folder object goes away.
    ~HomeFolder() { dvr::setInstallationLayout(m_previous); }
    // A copy would put the previous layout back when it is destroyed, while the original still
    // relies on the temporary one.
    HomeFolder(HomeFolder const&) = delete;
    HomeFolder& operator=(HomeFolder const&) = delete;

    static dvr::UString logText()
    {
        LogsWindow const window;
        std::vector<WindowTextArea*> const areas = all<WindowTextArea>(window);
        // Anything but exactly one read-only text area yields the marker text, whose 14 characters
        // match none of the lengths the test expects, so a wrong window fails the checks.
        return areas.size() == 1 && areas[0]->isReadOnly() ? areas[0]->text() : utf8("<no text area>");
    }

private:
    dvr::testing::TempFolder m_folder;
    dvr::InstallationLayout const m_previous;
};

} // namespace

SUITE(SystemMenuWindows)
{
    TEST(TheLogsShowTheLastMillionBytes)
    {
        HomeFolder const home;
        CHECK(HomeFolder::logText().empty()); // no log file
        std::string const log = getPath(dvrPath::LogFile).getUTF8();
        // The sizes surround the limit: an empty file, one byte below, exactly at it, and 123
        // bytes above.
        for (std::size_t const size :
             {std::size_t(0), std::size_t(999999), std::size_t(1000000), std::size_t(1000123)}) {
            std::string content(size, 'x');
            // Marks the first byte of the file. With 1000123 bytes the first 123 are cut off, so
            // the shown text starts with 'x'; the guard is needed because front() of an empty
            // string is undefined.
            if (size > 0)
                content.front() = 'A';
            // The temporary stream closes at the end of this statement, so the content is on disk
            // before the window reads it; trunc drops the text of the previous size.
            std::ofstream(log, std::ios::binary | std::ios::trunc) << content;
            std::string const shown = HomeFolder::logText().getUTF8();
            CHECK_EQUAL(std::min(size, LogsWindow::shownBytes), shown.size());
            CHECK_EQUAL(size > 0 && size <= 1000000, shown.rfind('A', 0) == 0);
        }
    }

    TEST(TheGalleryListsItsEntriesOnlyForALoginWithItsRight)
    {
        HomeFolder const home;
        dvr::Installed<dvr::CoreServices, AllOrNothing> rights;
        std::string const folder = getPath(dvrPath::Gallery).getUTF8();
        for (char const* name : {"plan of site.png", ".hidden", "older"})
            std::ofstream(folder + "/" + name) << "x";
        std::filesystem::create_directory(folder + "/sub folder");
        GalleryWindow const window;
        // A set, since the order in which a directory lists its entries is not fixed.
        std::set<std::string> urls;
        for (WindowLink const* link : all<WindowLink>(window)) {
            urls.insert(link->url().getUTF8());
            // The url is the plain entry name after the prefix; the blank in "plan of site.png"
            // stays unencoded.
            CHECK(link->url() == utf8("/gallery/") + link->label() && !link->opensInNewTab());
        }
        CHECK((urls == std::set<std::string>{"/gallery/plan of site.png", "/gallery/.hidden", "/gallery/older",
                                             "/gallery/sub folder"}));
        rights.granted = false;
        GalleryWindow const refused;
        // Without the right the list element is still there, but it holds no links.
        CHECK(all<WindowLink>(refused).empty() && all<WindowList>(refused).size() == 1);
    }

    TEST(TheAboutItemsBecomeTheDialog)
    {
        dvr::Installed<dvr::SystemWindowServices, FakeProgram> program;
        using Type = about::AboutItemType;
        // Two titles and an unknown type are mixed in on purpose: the later title wins, and the
        // value 9 must produce no element.
        program.items = {{Type::Title, utf8("About"), {}, {}},
                         {Type::Text, utf8("Version 1.2"), {}, {}},
                         {Type::LineBreak, {}, {}, {}},
                         {Type::Link, utf8("Licence"), utf8("/docs/licence.html"), {}},
                         {static_cast<Type>(9), utf8("ignored"), {}, {}},
                         {Type::Title, utf8("About the recorder"), {}, {}}};
        AboutWindow const window;
        CHECK(window.id() == utf8("info") && window.size().GetWidth() == 450 && window.size().GetHeight() == 600);
        CHECK_EQUAL("About the recorder", window.title().getUTF8());
        std::vector<WindowElement*> const elements(window.content()->children().begin(),
                                                   window.content()->children().end());
        // Six items leave three elements: the text, the line break and the link. Stopping here on
        // another count keeps the indexing below in range.
        REQUIRE CHECK_EQUAL(3u, elements.size());
        // A cast to a reference throws std::bad_cast when the element has another type, which
        // fails the test.
        CHECK_EQUAL("Version 1.2", dynamic_cast<WindowText&>(*elements[0]).text().getUTF8());
        auto const& link = dynamic_cast<WindowLink&>(*elements[2]);
        CHECK(link.url() == utf8("/docs/licence.html") && link.label() == utf8("Licence") && !link.opensInNewTab());

        program.items.clear();
        AboutWindow const empty;
        CHECK(empty.title().empty() && empty.children().empty());
    }

    TEST(TheFeedbackLinkCarriesTheBuildAndIsEncodedOnceMoreForTheCode)
    {
        dvr::Installed<dvr::SystemWindowServices, FakeProgram> program;
        std::string const link = FeedbackWindow::feedbackLink().getUTF8();
        std::string const address = FeedbackWindow::feedbackAddress().getUTF8();
        CHECK(address.rfind("http://", 0) == 0 && address.back() == '/');
        // rel, os and bld in that order, a blank of the version as %20; no language known: no lng.
        CHECK(link.find(address + "?rel=1.2%20beta&os=") == 0);
        // The os value itself is not compared, just its place between rel and bld.
        CHECK(link.find("&bld=abc1234") != std::string::npos && link.find("&lng=") == std::string::npos);
        program.language = utf8("de_DE");
        // Built anew after the language was set; the name goes last, as "&lng=de_DE".
        std::string const withLanguage = FeedbackWindow::feedbackLink().getUTF8();
        CHECK(withLanguage.ends_with("&lng=de_DE"));

        FeedbackWindow const window;
        CHECK(window.id() == utf8("feedback") && window.title() == utf8("Send feedback"));
        // Null both when no element has this id and when it is not an image.
        auto const* const code = dynamic_cast<WindowImage const*>(window.element(utf8("feedbackurlqrcode")));
        REQUIRE CHECK(code != nullptr);
        std::string const source = code->source().getUTF8();
        CHECK(source.find("/qr/?text=http%3a%2f%2f") == 0);
        // The whole link is the value of the text parameter, so its own separators are encoded
        // too: '&' becomes %26, and the %20 of the version becomes %2520. Unencoded, the '&' would
        // end the text parameter early.
        CHECK(source.find("%3frel%3d1.2%2520beta%26os%3d") != std::string::npos);
        std::vector<WindowLink*> const links = all<WindowLink>(window);
        REQUIRE CHECK_EQUAL(1u, links.size());
        CHECK(links[0]->url().getUTF8() == withLanguage && links[0]->opensInNewTab());
    }

    TEST(ConfirmingTheRestartTellsTheUserAndRestartsOnce)
    {
        dvr::Installed<dvr::SystemWindowServices, FakeProgram> program;
        dvr::Installed<dvr::CoreServices, AllOrNothing> rights;
        editors_fixture::Page page;
        ConfirmRestartDialog dialog;
        page.present(dialog);
        CHECK(dialog.id() == utf8("restart") && dialog.title() == utf8("Are you sure you want to restart?"));
        // Compares the whole list, so an additional required right would fail as well.
        CHECK(dialog.rightsRequired().rights() == std::vector<Window::AccessRight>{Window::Quit});
        CHECK(dialog.size().GetHeight() == 110);
        // Plays the user's confirmation; the notice, the restart and the close request checked
        // below all result from it.
        dialog.content()->submit({}, {});
        CHECK_EQUAL(1, program.restarts);
        REQUIRE CHECK_EQUAL(1u, page.notices.size());
        CHECK_EQUAL("+The program will be restarted. Please wait one minute and refresh the page.", page.notices[0]);
        CHECK(dialog.isCloseRequested());

        // A login that lost "c_quit" since the question was shown restarts nothing.
        rights.granted = false;
        // The first dialog has already been confirmed, so the refusal needs one of its own; the
        // counts below must stay at 1, with no second notice.
        ConfirmRestartDialog refused;
        page.present(refused);
        refused.content()->submit({}, {});
        // Both dialogs leave the page before they are destroyed, the later one first.
        page.withdraw(refused);
        page.withdraw(dialog);
        CHECK_EQUAL(1, program.restarts);
        CHECK_EQUAL(1u, page.notices.size());
    }
}
