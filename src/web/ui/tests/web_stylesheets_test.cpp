// The installed stylesheets render the windows and the system menu as the page scripts read them,
// with every text escaped.
#include "web/ui/http_xml.h"

#include "users/tests/users_fixture.h"
#include "users/user.h"
#include "window/window.h"
#include "window/window_inputs.h"
#include "window/window_text.h"
#include "windows/login_window.h"
#include "xml/xml_element.h"

#include <UnitTest++/UnitTestPP.h>
#include <libxslt/xsltInternals.h>

#include <memory>
#include <string>

namespace {

// Loads the installed stylesheets from disk, turns windows and system menus into text through
// them, and searches the result for exact fragments. A window goes from its XML form to a document
// and through main.xsl; the menu is built by httpXml and is checked both as bare XML and through
// systemmenu.xsl. The path is joined at compile time, so the macro has to be a string literal. The
// searches are literal, so attribute order, spacing and quoting in the output count.
std::string const s_sheets = VORELT_WEB_FILES_DIR "/xsl/";

// Stylesheets come from libxslt and have to go back through its own free function, not delete.
// unique_ptr does not call this for a null pointer.
struct SheetDeleter {
    void operator()(_xsltStylesheet* sheet) const { xsltFreeStylesheet(sheet); }
};
using Sheet = std::unique_ptr<_xsltStylesheet, SheetDeleter>;

// Takes ownership of the parsed stylesheet. The tests compare the result with null before they use
// it, so a sheet that cannot be loaded shows as a failed check.
Sheet sheet(char const* name)
{
    return Sheet(XMLElement::parseStylesheet(dvr::UString::fromUTF8(s_sheets + name)));
}

// The stylesheet is only borrowed for the call; the caller's Sheet has to outlive it.
std::string render(Window const& window, _xsltStylesheet* stylesheet)
{
    return XMLElement::toString(XMLElement::toDoc(window.toXml()), stylesheet, true).getUTF8();
}

} // namespace

SUITE(WebStylesheets)
{
    TEST(WindowsRenderWithTheirIdsAndEscapedTexts)
    {
        Sheet const main = sheet("main.xsl");
        // REQUIRE ends the test when the check fails, so render is not reached with a null
        // stylesheet.
        REQUIRE CHECK(main != nullptr);
        Window window(dvr::US("w"));
        window.addContent(dvr::US("<i>Title</i>"), dvr::US("c"));
        window.addText(dvr::US("<script>alert(1)</script> & more"), dvr::US("t"));
        // The caption carries quotes as well as angle brackets, since a caption may end up in an
        // attribute or in element text.
        window.addButton(dvr::US("b"), dvr::US("\"Go\" <now>"));
        std::string const html = render(window, main.get());
        CHECK(html.find("data-window=\"w\"") != std::string::npos);
        CHECK(html.find("data-content=\"c\"") != std::string::npos);
        CHECK(html.find("data-element=\"t\"") != std::string::npos);
        // Each special character is escaped once: "&" becomes "&amp;", and the brackets around
        // "script" become "&lt;" and "&gt;".
        CHECK(html.find("&lt;script&gt;alert(1)&lt;/script&gt; &amp; more") != std::string::npos);
        CHECK(html.find("&lt;i&gt;Title&lt;/i&gt;") != std::string::npos);
        // These three searches cover the whole page, not just the texts added above. A bare
        // <script> or <i> tag written by main.xsl itself would therefore fail them too.
        CHECK(html.find("<script>") == std::string::npos);
        CHECK(html.find("<i>") == std::string::npos);
        CHECK(html.find("<now>") == std::string::npos);
    }

    TEST(TheLoginWindowHasItsFieldsAndItsSubmittingButton)
    {
        Sheet const main = sheet("main.xsl");
        REQUIRE CHECK(main != nullptr);
        // Not used by name, but declared before the window so that it exists when the window is
        // built and is destroyed after it.
        users_fixture::Environment const environment;
        LoginWindow const window;
        std::string const html = render(window, main.get());
        CHECK(html.find("data-window=\"logindialog\"") != std::string::npos);
        CHECK(html.find("data-dialog=\"true\"") != std::string::npos);
        CHECK(html.find("name=\"loginname\"") != std::string::npos);
        CHECK(html.find("type=\"password\"") != std::string::npos);
        CHECK(html.find("data-controltype=\"submit\"") != std::string::npos);
    }

    TEST(TheGreetingColoursTheUsersLabel)
    {
        users_fixture::Environment environment;
        dvrSharedObject<dvrUser> const user =
            environment.userManager->addUser(dvr::US("carol"), dvr::US("pw"), boost::none);
        REQUIRE CHECK(user);
        // Read from the user instead of written out, so the test does not depend on how a label is
        // formed from the name. It is pasted into the expected XML unescaped below, which works
        // only for a label without XML special characters.
        std::string const label = user->getLabel().getUTF8();
        std::string const xml = XMLElement::toString(httpXml::createSystemMenu(user, false, false, true, 0), true).getUTF8();
        CHECK(xml.find("<topicParts><topic text=\"Welcome, \" color=\"#ffffff\"/><topic text=\"" + label +
                       "\" color=\"#68ace5\"/></topicParts>") != std::string::npos);
        CHECK(xml.find("<links><link id=\"feedback\"") != std::string::npos);
        CHECK(xml.find("<button id=\"multiplexer\" name=\"Multiplexer\" icon=\"multiplexer\" selected=\"true\"/>") !=
              std::string::npos);
        // Without a user the greeting is a single topic, and its text loses the comma and space
        // that lead up to a name.
        std::string const nobody = XMLElement::toString(httpXml::createSystemMenu({}, false, false, false, 0), true).getUTF8();
        CHECK(nobody.find("<topicParts><topic text=\"Welcome\" color=\"#ffffff\"/></topicParts>") != std::string::npos);
    }

    TEST(TheSystemMenuShowsItsItemsByFlag)
    {
        Sheet const menu = sheet("systemmenu.xsl");
        REQUIRE CHECK(menu != nullptr);
        // The last argument is a set of bits joined with "|". With these three set, the menu holds
        // the optional items besides the ones it has anyway.
        std::string const all = XMLElement::toString(
            httpXml::createSystemMenu({}, false, true, false, httpXml::sc_logoutLink | httpXml::sc_restartButton |
                                                                  httpXml::sc_systemErrorsButton),
            menu.get(), true).getUTF8();
        // The closing quote is part of the search, so "log" is not satisfied by "logout".
        for (char const* item : {"feedback", "info", "logout", "live", "multiplexer", "settings", "gallery", "log",
                                 "systemerrors", "restart"})
            CHECK(all.find("data-systemmenu=\"" + std::string(item) + "\"") != std::string::npos);
        CHECK(all.find("Welcome") != std::string::npos);
        // The third argument was true, so "live" is selected. For "settings" the quote right after
        // "systemmenu-button" rules out a further class.
        CHECK(all.find("data-systemmenu=\"live\" class=\"systemmenu-button selected\"") != std::string::npos);
        CHECK(all.find("data-systemmenu=\"settings\" class=\"systemmenu-button\"") != std::string::npos);
        std::string const plain =
            XMLElement::toString(httpXml::createSystemMenu({}, false, false, true, 0), menu.get(), true).getUTF8();
        // With no bits set, the three optional items have to be absent, not merely unselected.
        for (char const* item : {"logout", "systemerrors", "restart"})
            CHECK(plain.find("data-systemmenu=\"" + std::string(item) + "\"") == std::string::npos);
        // Only parsed, not applied: this shows that the sheet loads and says nothing about its
        // output.
        CHECK(sheet("menu.xsl") != nullptr);
    }
}
