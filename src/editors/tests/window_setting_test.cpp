// Tests of the setting row editor: its ids, the input each control type gets, the writes of browser
// edits with their "set" commands, the check list's list text, the refusals of read-only and
// protected settings, and a set that goes away under a shown row.
#include "editors/window_setting.h"

#include "editors/editor_factories.h"
#include "editors/option_file_select_dialog.h"
#include "editors/tests/editors_fixture.h"
#include "objects/setting_set.h"
#include "window/window_combo.h"
#include "window/window_containers.h"
#include "window/window_element_container_event.h"
#include "window/window_inputs.h"
#include "window/window_link.h"
#include "window/window_select.h"
#include "window/window_text.h"
#include "window/window_text_input.h"
#include "windows/change_password_dialog.h"

#include <UnitTest++/UnitTestPP.h>

#include <memory>
#include <string>
#include <thread>

using editors_fixture::all;
using editors_fixture::find;
using setting_fixture::u;

namespace {

struct RowFixture {
    // A row for a new setting of the given kind in a set without owner (id "global").
    WindowSetting* row(char const* name, dvrControlType control, dvrValueType value, std::uint32_t flags = 0)
    {
        set->add(u(name), u("Label"), u("Tip"), {control, value}, {0, 100}, flags);
        services.clear();
        return addSetting(page.window, set.get(), set->get(u(name)).get());
    }

    setting_fixture::Services services;
    editors_fixture::Page page;
    std::unique_ptr<dvrSettingSet> set = std::make_unique<dvrSettingSet>();
};

} // namespace

SUITE(WindowSetting)
{
    TEST_FIXTURE(RowFixture, IdsNameTheSetAndTheSetting)
    {
        WindowSetting* const editor = row("port", DVR_TEXT, DVR_VALUE_STRING);
        CHECK_EQUAL("settingrow-globalport", editor->id().getUTF8());
        CHECK_EQUAL("option-globalport", editor->gid().getUTF8());
        CHECK(editor->borderless);
        CHECK(find<WindowTextInput>(*editor, "option-globalport") != nullptr);
    }

    TEST_FIXTURE(RowFixture, EachControlTypeGetsItsInput)
    {
        struct Case {
            dvrControlType control;
            dvrValueType value;
            std::uint32_t flags;
            char const* tag; // of the element with the input id; empty: none
        };
        Case const cases[] = {
            {DVR_TEXT, DVR_VALUE_STRING, 0, "textinput"},
            {DVR_TEXT, DVR_VALUE_STRING, DVR_SETTING_MULTILINE, "textarea"},
            {DVR_TEXT, DVR_VALUE_STRING, DVR_SETTING_PASSWORD, "button"},
            {DVR_TEXT, DVR_VALUE_STRING, DVR_SETTING_SECRET, "button"},
            {DVR_BUTTON, DVR_VALUE_INT, 0, "button"},
            {DVR_CHOICE, DVR_VALUE_INT, 0, "select"},
            {DVR_RULE_CHOICE, DVR_VALUE_STRING, 0, "select"},
            {DVR_MULTICHOICE, DVR_VALUE_STRING, 0, "content"},
            {DVR_COMBO, DVR_VALUE_STRING, 0, "combo"},
            {DVR_SLIDER, DVR_VALUE_INT, 0, "slider"},
            {DVR_CHECKBOX, DVR_VALUE_INT, 0, "checkbox"},
            {DVR_LABEL, DVR_VALUE_STRING, 0, ""},
            {DVR_NUMBER, DVR_VALUE_INT, 0, "number"},
            {DVR_FILE_CONTENT, DVR_VALUE_STRING, 0, "button"},
            {DVR_FINGERPRINT, DVR_VALUE_STRING, 0, "image"},
            {DVR_COLOR, DVR_VALUE_STRING, 0, "color"},
            {DVR_LIST, DVR_VALUE_STRING, 0, ""},
        };
        int n = 0;
        for (Case const& c : cases) {
            std::string const name = "s" + std::to_string(n++);
            WindowSetting* const editor = row(name.c_str(), c.control, c.value, c.flags);
            WindowElement const* const input = editor->element(editor->gid());
            std::string const tag = input != nullptr ? input->name().getUTF8() : std::string();
            if (tag != c.tag)
                CHECK_EQUAL(std::to_string(c.control) + "/" + std::to_string(c.flags) + " " + c.tag,
                            std::to_string(c.control) + "/" + std::to_string(c.flags) + " " + tag);
        }
    }

    TEST_FIXTURE(RowFixture, EditsAreStoredWithTheirSetCommandAndTheRowFollows)
    {
        struct Case {
            dvrControlType control;
            dvrValueType value;
            char const* sent;
            char const* command;
        };
        Case const cases[] = {
            {DVR_TEXT, DVR_VALUE_STRING, "a\r\nb\n", "string ab"},
            {DVR_TEXT, DVR_VALUE_STRING, "x", "string x"},
            {DVR_CHOICE, DVR_VALUE_INT, " 3abc", "int 3"},
            {DVR_CHOICE, DVR_VALUE_STRING, "one\n", "string one"},
            {DVR_SLIDER, DVR_VALUE_INT, "42", "int 42"},
            {DVR_NUMBER, DVR_VALUE_INT, "abc", "int 0"},
            {DVR_NUMBER, DVR_VALUE_INT, "17px", "int 17"},
            {DVR_CHECKBOX, DVR_VALUE_INT, "true", "int 1"},
            {DVR_CHECKBOX, DVR_VALUE_INT, "yes", "int 0"},
            {DVR_COLOR, DVR_VALUE_STRING, "#a0b1c2", "string a0b1c2"},
            {DVR_COLOR, DVR_VALUE_STRING, "#", "string #"},
            {DVR_COMBO, DVR_VALUE_STRING, "First", "string first-value"},
            {DVR_COMBO, DVR_VALUE_STRING, "typed\r", "string typed"},
        };
        int n = 0;
        for (Case const& c : cases) {
            std::string const name = "e" + std::to_string(n++);
            WindowSetting* const editor = row(name.c_str(), c.control, c.value);
            set->addOption(u(name.c_str()), u("First"), 0, u("first-value"));
            WindowElement* const input = editor->element(editor->gid());
            REQUIRE CHECK(input != nullptr);
            input->change(dvr::UString::fromUTF8(c.sent));
            std::string const expected = "set global global " + name + " " + c.command;
            std::vector<std::string> const commands = services.commands();
            CHECK_EQUAL(expected, commands.empty() ? std::string("no command") : commands.back());
        }
        // The row shows the stored value after its rebuild.
        WindowSetting* const editor = row("shown", DVR_TEXT, DVR_VALUE_STRING);
        editor->element(editor->gid())->change(u("new\ntext"));
        page.settle();
        auto* const input = find<WindowTextInput>(*editor, "option-globalshown");
        REQUIRE CHECK(input != nullptr);
        CHECK_EQUAL("newtext", input->value().getUTF8());
    }

    TEST_FIXTURE(RowFixture, ASelectShowsTheStoredOptionOrNone)
    {
        WindowSetting* const editor = row("mode", DVR_CHOICE, DVR_VALUE_STRING);
        set->addOption(u("mode"), u("Fast"), 0, u("fast"));
        set->addOption(u("mode"), u("Slow"), 1, u("slow"));
        set->setS(u("mode"), u("slow"));
        page.settle();
        auto* select = find<WindowSelect>(*editor, "option-globalmode");
        REQUIRE CHECK(select != nullptr);
        CHECK_EQUAL(2u, select->choices().size());
        REQUIRE CHECK_EQUAL(1u, select->selected().size());
        CHECK_EQUAL("slow", select->selected().front().getUTF8());
        set->setS(u("mode"), u("other"));
        page.settle();
        select = find<WindowSelect>(*editor, "option-globalmode");
        CHECK(select->selected().empty());
    }

    TEST_FIXTURE(RowFixture, TheCheckListWritesItsListTextInByteOrder)
    {
        WindowSetting* const editor = row("days", DVR_MULTICHOICE, DVR_VALUE_STRING);
        set->addOption(u("days"), u("Zeta"), 0, u("z"));
        set->addOption(u("days"), u("Comma"), 1, u("a,b"));
        set->setS(u("days"), u("bad%zz,z"));
        page.settle();
        std::vector<WindowCheckBox*> boxes = all<WindowCheckBox>(*editor);
        REQUIRE CHECK_EQUAL(2u, boxes.size());
        CHECK(boxes[0]->isChecked());  // z
        CHECK(!boxes[1]->isChecked()); // a,b
        boxes[1]->change(u("true"));
        // The piece that does not decode is dropped; items in byte order, the comma encoded.
        CHECK_EQUAL("a%2cb,z", set->getS(u("days")).getUTF8());
        page.settle();
        boxes = all<WindowCheckBox>(*editor);
        boxes[0]->change(u("false"));
        page.settle();
        boxes = all<WindowCheckBox>(*editor);
        boxes[1]->change(u("false"));
        CHECK_EQUAL("", set->getS(u("days")).getUTF8());
        std::vector<dvr::UString> items;
        CHECK_EQUAL(0u, dvrSetting::deserializeList(dvr::UString(), std::back_inserter(items)));
        CHECK_EQUAL(4u, dvrSetting::deserializeList(u("a,,b,"), std::back_inserter(items)));
        CHECK(items == (std::vector<dvr::UString>{u("a"), u(""), u("b"), u("")}));
    }

    TEST_FIXTURE(RowFixture, ReadOnlyAndProtectedSettingsAreShownSoAndRefused)
    {
        WindowSetting* const text = row("status", DVR_TEXT, DVR_VALUE_STRING, DVR_SETTING_READONLY);
        auto* const input = find<WindowTextInput>(*text, "option-globalstatus");
        REQUIRE CHECK(input != nullptr);
        CHECK(input->isReadOnly());
        CHECK(!input->isDisabled());
        input->change(u("forged"));
        WindowSetting* const number = row("level", DVR_NUMBER, DVR_VALUE_INT, DVR_SETTING_READONLY);
        number->element(number->gid())->change(u("5"));
        CHECK(number->element(number->gid())->isDisabled());
        set->setProtected(true);
        WindowSetting* const box = row("enabled", DVR_CHECKBOX, DVR_VALUE_INT);
        CHECK(box->element(box->gid())->isDisabled());
        box->element(box->gid())->change(u("true"));
        WindowSetting* const name = row("name", DVR_TEXT, DVR_VALUE_STRING);
        CHECK(!name->element(name->gid())->isDisabled());
        CHECK(services.commands().empty());
        CHECK_EQUAL("", set->getS(u("status")).getUTF8());
        CHECK_EQUAL(0, set->getI(u("enabled")));
    }

    TEST_FIXTURE(RowFixture, ErrorFlagAndLabelsAndFingerprint)
    {
        WindowSetting* const bad = row("bad", DVR_NUMBER, DVR_VALUE_INT, DVR_SETTING_ERROR);
        CHECK_EQUAL(WindowElement::StateError, bad->element(bad->gid())->state());
        WindowSetting* const empty = row("heading", DVR_LABEL, DVR_VALUE_NONE);
        CHECK(all<WindowText>(*empty).size() == 1u); // only the label line
        set->setSn(u("heading"), u("x"));
        WindowSetting* const print = row("print", DVR_FINGERPRINT, DVR_VALUE_STRING);
        set->setS(u("print"), u("ab cd/é"));
        page.settle();
        auto* const image = find<WindowImage>(*print, "option-globalprint");
        REQUIRE CHECK(image != nullptr);
        CHECK_EQUAL("/hash/?hexhash=ab%20cd%2F%C3%A9", image->source().getUTF8());
    }

    TEST_FIXTURE(RowFixture, PasswordsGoThroughTheDialogAndAreStoredScrambled)
    {
        WindowSetting* const editor = row("password", DVR_TEXT, DVR_VALUE_STRING, DVR_SETTING_PASSWORD);
        editor->element(editor->gid())->click({});
        auto* const dialog = page.lastDialog<KChangePasswordDialog>();
        REQUIRE CHECK(dialog != nullptr);
        KWindowElementContainerEvent::Values values{{u("password1st"), u("se\ncret")},
                                                    {u("password2nd"), u("se\ncret")}};
        dialog->content()->submit(values, {});
        CHECK(dialog->isCloseRequested());
        CHECK_EQUAL("}saltterces", set->getS(u("password")).getUTF8());
    }

    TEST_FIXTURE(RowFixture, TheBrowseButtonOpensTheUploadDialog)
    {
        WindowSetting* const editor = row("file", DVR_FILE_CONTENT, DVR_VALUE_STRING);
        editor->element(editor->gid())->click({});
        CHECK(page.lastDialog<OptionFileSelectDialog>() != nullptr);
    }

    TEST_FIXTURE(RowFixture, ChangesAndTheEndOfTheSetOnOtherThreadsReachThePageThread)
    {
        WindowSetting* const editor = row("name", DVR_TEXT, DVR_VALUE_STRING);
        std::thread([&] { set->setS(u("name"), u("far")); }).join();
        CHECK_EQUAL("", find<WindowTextInput>(*editor, "option-globalname")->value().getUTF8());
        page.settle();
        CHECK_EQUAL("far", find<WindowTextInput>(*editor, "option-globalname")->value().getUTF8());
        WindowElement* const input = editor->element(editor->gid());
        std::thread([&] { set.reset(); }).join();
        services.clear();
        input->change(u("late"));
        CHECK(services.commands().empty());
    }

    TEST_FIXTURE(RowFixture, AfterTheSetIsGoneTheRowChangesNothing)
    {
        WindowSetting* const editor = row("name", DVR_TEXT, DVR_VALUE_STRING);
        WindowElement* const input = editor->element(editor->gid());
        set.reset();
        input->change(u("late"));
        editor->refreshSetting();
        page.settle();
        CHECK(editor->children().empty());
        CHECK(services.commands().empty());
    }
}
