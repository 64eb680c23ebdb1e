// The installed window stylesheet draws the schedule grid and the file upload of the editors' dialogs
// as the page script reads them: one cell per hour of the week at its index, the schedule text and
// the uploaded file in hidden inputs under the elements' ids; setting rows and the rule window's nested
// content areas stay elements of their own, radio buttons are drawn as the browser keeps them, and a
// combo shows its value.
#include "editors/edit_schedule_dialog.h"
#include "editors/editor_factories.h"
#include "editors/option_file_select_dialog.h"
#include "editors/rule_settings_window.h"

#include "editors/tests/editors_fixture.h"
#include "devices/device_services.h"
#include "objects/setting_set.h"
#include "rules/tests/rules_fixture.h"
#include "window/window_containers.h"
#include "xml/xml_element.h"

#include <UnitTest++/UnitTestPP.h>
#include <libxslt/xsltInternals.h>

#include <memory>
#include <string>
#include <vector>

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

    // A browser drops a form inside a form and closes the outer one at the inner one's end, so the
    // nested editors' replies would name the wrong content: content areas are plain blocks.
    TEST_FIXTURE(RulesFixture, TheRuleWindowsNestedContentsAndRadioButtonsKeepTheirIds)
    {
        dvr::ScopedDeviceServices const devices{dvr::DeviceServices::standIn()};
        dvr::Installed<dvr::Directory, editors_fixture::ListDirectory> const directory;
        dvr::Installed<dvr::GlobalState, editors_fixture::Globals> const globals;
        dvrSharedObject<dvrRule> const rule = rules.getRuleById(rules.addRule(u("porch")));
        int const condition = rule->addNode(DVR_RULE_SCHEDULE, 0, dvrRuleNode::Or, 0);
        int const action = rule->addNode(DVR_RULE_ACTION, 0, dvrRuleNode::Or, 0);
        rule->getNodeById(action)->setActionType(DVR_RULE_ACTION_BOOKMARK);
        editors_fixture::Page page;
        RuleSettingsWindow window(rule.operator->());
        page.present(window);
        std::string const html = render(window);
        page.withdraw(window);
        CHECK(html.find("<form") == std::string::npos);
        std::string const c = std::to_string(condition);
        std::string const a = std::to_string(action);
        for (std::string const& content : std::vector<std::string>{"rule", "ruleconditions", "actions", "rulenode-" + c,
                                                                  "action-" + a, "ruleaction-" + a})
            CHECK_EQUAL(1u, count(html, "data-content=\"" + content + "\""));
        CHECK(html.find("name=\"" + a + "bookmark0\"") != std::string::npos);
        CHECK(html.find("type=\"radio\" name=\"conditions\" value=\"allconditionsmet\"/>") != std::string::npos);
        CHECK(html.find("type=\"radio\" name=\"conditions\" value=\"someconditionsmet\" checked") !=
              std::string::npos);
        CHECK(html.find(">Some of the conditions are met<") != std::string::npos);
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
