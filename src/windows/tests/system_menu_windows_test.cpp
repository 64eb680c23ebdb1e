// Tests of the about, feedback and restart windows over a fake of the program's services: the about
// items as elements, the feedback link and its QR code, and what confirming the restart does.
#include "editors/tests/editors_fixture.h"
#include "objects/tests/core_services_fake.h"
#include "runtime/login_state.h"
#include "runtime/service.h"
#include "window/tests/window_fixture.h"
#include "window/window_containers.h"
#include "window/window_link.h"
#include "window/window_text.h"
#include "windows/system_menu_windows.h"
#include "windows/system_window_services.h"

#include <UnitTest++/UnitTestPP.h>

#include <string>
#include <vector>

using editors_fixture::all;

namespace {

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

    std::vector<about::AboutItem> items;
    dvr::UString language;
    int restarts = 0;
};

// Every right, or none.
class AllOrNothing : public objects_fixture::CoreServicesFake {
public:
    bool hasRights(dvr::UString const&) override { return granted; }
    bool granted = true;
};

} // namespace

SUITE(SystemMenuWindows)
{
    TEST(TheAboutItemsBecomeTheDialog)
    {
        dvr::Installed<dvr::SystemWindowServices, FakeProgram> program;
        using Type = about::AboutItemType;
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
        REQUIRE CHECK_EQUAL(3u, elements.size());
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
        CHECK(link.find("&bld=abc1234") != std::string::npos && link.find("&lng=") == std::string::npos);
        program.language = utf8("de_DE");
        std::string const withLanguage = FeedbackWindow::feedbackLink().getUTF8();
        CHECK(withLanguage.ends_with("&lng=de_DE"));

        FeedbackWindow const window;
        CHECK(window.id() == utf8("feedback") && window.title() == utf8("Send feedback"));
        auto const* const code = dynamic_cast<WindowImage const*>(window.element(utf8("feedbackurlqrcode")));
        REQUIRE CHECK(code != nullptr);
        std::string const source = code->source().getUTF8();
        CHECK(source.find("/qr/?text=http%3a%2f%2f") == 0);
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
        CHECK(dialog.rightsRequired().rights() == std::vector<Window::AccessRight>{Window::Quit});
        CHECK(dialog.size().GetHeight() == 110);
        dialog.content()->submit({}, {});
        CHECK_EQUAL(1, program.restarts);
        REQUIRE CHECK_EQUAL(1u, page.notices.size());
        CHECK_EQUAL("+The program will be restarted. Please wait one minute and refresh the page.", page.notices[0]);
        CHECK(dialog.isCloseRequested());

        // A login that lost "c_quit" since the question was shown restarts nothing.
        rights.granted = false;
        ConfirmRestartDialog refused;
        page.present(refused);
        refused.content()->submit({}, {});
        page.withdraw(refused);
        page.withdraw(dialog);
        CHECK_EQUAL(1, program.restarts);
        CHECK_EQUAL(1u, page.notices.size());
    }
}
