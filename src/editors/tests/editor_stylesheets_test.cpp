// The installed window stylesheet draws the schedule grid and the file upload of the editors' dialogs
// as the page script reads them: one cell per hour of the week at its index, the schedule text and
// the uploaded file in hidden inputs under the elements' ids; setting rows, content areas inside the
// window's own, stay elements of their own, and a combo shows its value.
#include "editors/edit_schedule_dialog.h"
#include "editors/editor_factories.h"
#include "editors/option_file_select_dialog.h"

#include "editors/tests/editors_fixture.h"
#include "objects/setting_set.h"
#include "rules/tests/rules_fixture.h"
#include "window/window_containers.h"
#include "xml/xml_element.h"

#include <UnitTest++/UnitTestPP.h>
#include <libxslt/xsltInternals.h>

#include <memory>
#include <string>

using rules_fixture::RulesFixture;
using setting_fixture::u;

namespace {

struct SheetDeleter {
    void operator()(_xsltStylesheet* sheet) const { xsltFreeStylesheet(sheet); }
};

std::string render(Window const& window)
{
    std::unique_ptr<_xsltStylesheet, SheetDeleter> const sheet(
        XMLElement::parseStylesheet(dvr::UString::fromUTF8(VORELT_WEB_FILES_DIR "/xsl/main.xsl")));
    return XMLElement::toString(XMLElement::toDoc(window.toXml()), sheet.get(), true).getUTF8();
}

std::size_t count(std::string const& text, std::string const& part)
{
    std::size_t found = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++found;
    return found;
}

} // namespace

SUITE(EditorStylesheets)
{
    TEST_FIXTURE(RulesFixture, TheScheduleGridHasACellPerHourAtItsIndex)
    {
        dvrSharedObject<dvrRule> const rule = rules.getRuleById(rules.addRule(u("week")));
        dvrRule::NodeHandle const node = rule->getNodeById(rule->addNode(DVR_RULE_SCHEDULE, 0, dvrRuleNode::And, 0));
        std::string week(168, 'A');
        week[7] = '-'; // Monday 01:00
        node->setValueString(dvr::UString::fromASCII(week));
        EditScheduleDialog const dialog(node.get());
        std::string const html = render(dialog);
        CHECK_EQUAL(168u, count(html, "data-hour=\""));
        CHECK_EQUAL(167u, count(html, "class=\"hour active\""));
        CHECK(html.find("<td data-hour=\"7\" class=\"hour\"") != std::string::npos);
        CHECK(html.find("name=\"rulescheduleedit\" value=\"" + week + "\"") != std::string::npos);
        CHECK(html.find(">Monday<") != std::string::npos);
        CHECK(html.find("data-controltype=\"submit\"") != std::string::npos);
    }

    TEST(TheUploadSendsItsFileUnderTheInputsId)
    {
        setting_fixture::Services const services;
        dvrSettingSet set;
        set.add(u("certificate"), u("Certificate"), {}, {DVR_FILE_CONTENT, DVR_VALUE_STRING});
        OptionFileSelectDialog const dialog(&set, set.get(u("certificate")).get(), std::chrono::milliseconds(0));
        std::string const html = render(dialog);
        CHECK(html.find("type=\"file\" data-file=\"optionfile\"") != std::string::npos);
        CHECK(html.find("type=\"hidden\" name=\"optionfile\"") != std::string::npos);
        CHECK(html.find(">Submit</button>") != std::string::npos);
    }

    // The browser drops a form nested in a form, with its element: the row could then never be
    // rebuilt after an edit. Every content area is a plain block.
    TEST(SettingRowsAreBlocksOfTheirOwnAndCombosShowTheirValue)
    {
        setting_fixture::Services const services;
        dvrSettingSet set;
        set.add(u("recordername"), u("Name"), {}, {DVR_TEXT, DVR_VALUE_STRING});
        set.add(u("smtpport"), u("Port"), {}, {DVR_COMBO, DVR_VALUE_INT});
        set.setS(u("recordername"), u("Front desk"));
        set.setI(u("smtpport"), 2525);
        Window window(dvr::US("globalsettings"));
        WindowContent* const content = window.addContent(u("System"), u("system"));
        REQUIRE CHECK(content != nullptr);
        addSettingSet(*content, &set, dvr::UString());
        std::string const html = render(window);
        CHECK_EQUAL(0u, count(html, "<form"));
        CHECK(html.find("data-content=\"settingrow-globalrecordername\"") != std::string::npos);
        CHECK(html.find("data-content=\"settingrow-globalsmtpport\"") != std::string::npos);
        CHECK(html.find("name=\"option-globalrecordername\" value=\"Front desk\"") != std::string::npos);
        CHECK(html.find("name=\"option-globalsmtpport\" value=\"2525\"") != std::string::npos);
    }
}
