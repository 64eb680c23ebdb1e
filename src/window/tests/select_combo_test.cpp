// Tests of the select and the combo: their XML with the selection, which operations raise a
// modification, and that a pick in the browser stores nothing.
#include "testing/case_check.h"
#include "window/tests/window_fixture.h"
#include "window/window.h"
#include "window/window_combo.h"
#include "window/window_element_events.h"
#include "window/window_events.h"
#include "window/window_select.h"

#include <UnitTest++/UnitTestPP.h>

#include <functional>
#include <string>

using window_fixture::EventRecorder;
using window_fixture::xmlOf;

// Checks what selects and combos write as XML and which of their operations raise events, with
// recorders attached to the window and to the element. Each test builds its own Window and lets it
// make the element. The first test runs a table of fill functions against golden strings; the
// other two run one sequence of calls and compare running event counts, so their steps depend on
// their order.
SUITE(WindowSelectAndCombo)
{
    TEST(SelectXmlMarksTheSelection)
    {
        // A case changes a newly made select through fill, and expected is the whole XML of that
        // select, so an extra or missing attribute fails it.
        struct Case {
            char const* name;
            std::function<void(WindowSelect&)> fill;
            char const* expected;
        } const cases[] = {
            {"no choices", [](WindowSelect&) {}, "<select id=\"s\"/>"},
            {"camera selected",
             [](WindowSelect& s) {
                 s.addChoice({}, dvr::US("Select camera"), false, false);
                 s.addChoice(dvr::US("u1"), dvr::US("Cam"), false, false);
                 // The selection is matched by id: u1 marks the second choice, while the choice
                 // with the empty id gets no selected attribute.
                 s.setSelected(dvr::US("u1"));
             },
             "<select id=\"s\"><choice id=\"\" label=\"Select camera\"/>"
             "<choice id=\"u1\" label=\"Cam\" selected=\"true\"/></select>"},
            {"unknown id selects nothing",
             [](WindowSelect& s) {
                 s.addChoice(dvr::US("a"), dvr::US("A"), false, false);
                 // An id that no choice has leaves no trace in the XML, neither on a choice nor on
                 // the select.
                 s.setSelected(dvr::US("zz"));
             },
             "<select id=\"s\"><choice id=\"a\" label=\"A\"/></select>"},
            {"shared id marks both, disabled first",
             [](WindowSelect& s) {
                 s.addChoice(dvr::US("a"), dvr::US("A"), true, true);
                 // This choice is added unselected, yet it is written as selected, because the
                 // mark follows the id and the first choice already selected "a".
                 s.addChoice(dvr::US("a"), dvr::US("A2"), false, false);
             },
             "<select id=\"s\"><choice id=\"a\" label=\"A\" disabled=\"true\" selected=\"true\"/>"
             "<choice id=\"a\" label=\"A2\" selected=\"true\"/></select>"},
            {"the later selected choice wins",
             [](WindowSelect& s) {
                 s.addChoice(dvr::US("a"), dvr::US("A"), false, true);
                 // A choice added as selected replaces the earlier selection instead of joining
                 // it, so only "b" is marked.
                 s.addChoice(dvr::US("b"), dvr::US("B"), false, true);
             },
             "<select id=\"s\"><choice id=\"a\" label=\"A\"/><choice id=\"b\" label=\"B\" "
             "selected=\"true\"/></select>"},
            {"empty id selected",
             [](WindowSelect& s) {
                 s.addChoice({}, dvr::US("None"), false, false);
                 s.addChoice(dvr::US("a"), dvr::US("A"), false, false);
                 // The empty id is an id like others here: selecting it marks the choice None
                 // instead of clearing the selection.
                 s.setSelected({});
             },
             "<select id=\"s\"><choice id=\"\" label=\"None\" selected=\"true\"/><choice id=\"a\" "
             "label=\"A\"/></select>"},
            {"setChoices keeps the selection",
             [](WindowSelect& s) {
                 // The selection is set while there are no choices at all. It must survive
                 // setChoices, so that "b" is marked once a choice with that id exists.
                 s.setSelected(dvr::US("b"));
                 s.setChoices({{dvr::US("a"), dvr::US("A"), false}, {dvr::US("b"), dvr::US("B"), false}});
             },
             "<select id=\"s\"><choice id=\"a\" label=\"A\"/><choice id=\"b\" label=\"B\" "
             "selected=\"true\"/></select>"},
        };
        for (auto const& test : cases) {
            // A new window for each case keeps choices and selections from leaking into the next
            // one.
            Window window(dvr::US("w"));
            WindowSelect* const select = window.addSelect(dvr::US("s"));
            test.fill(*select);
            CHECK_CASE_EQUAL(test.name, std::string(test.expected), xmlOf(*select));
        }
    }

    TEST(SelectRaisesOnlyForSetChoicesAndStoresNoPick)
    {
        Window window(dvr::US("w"));
        WindowSelect* const select = window.addSelect(dvr::US("s"));
        // Recorders must exist before the calls they count. This one listens on the window, the
        // next one on the select itself.
        EventRecorder const modified(window, {KEVT_ELEMENT_MODIFIED});
        EventRecorder const changed(*select, {KEVT_CHANGED});
        select->addChoice(dvr::US("a"), dvr::US("A"), false, true);
        select->addChoice(dvr::US("b"), dvr::US("B"), false, false);
        select->setSelected(dvr::US("a"));
        // Two added choices, one of them selected, and an explicit selection have raised nothing
        // by now.
        CHECK_EQUAL(0u, modified.events.size());
        // A pick is only announced: the select raises KEVT_CHANGED with "b", while its own
        // selection stays at "a".
        select->change(dvr::US("b"));
        auto const* const event = changed.at<KWindowElementEvent>(0);
        CHECK(event != nullptr && event->value() == "b");
        CHECK(select->selected() == std::vector<dvr::UString>{dvr::US("a")});
        // Handing back the very same choices still raises, so setChoices does not depend on a
        // difference. The count covers the whole test, so 1 also shows that change() raised no
        // modification on the window.
        select->setChoices(select->choices());
        CHECK_EQUAL(1u, modified.events.size());
    }

    TEST(ComboXmlAndModifications)
    {
        Window window(dvr::US("w"));
        WindowCombo* const combo = window.addCombo(dvr::US("c"));
        // A combo writes its selected attribute even when it is empty, unlike a select, which
        // marks the choices.
        CHECK_EQUAL("<combo id=\"c\" selected=\"\"/>", xmlOf(*combo));
        EventRecorder const modified(window, {KEVT_ELEMENT_MODIFIED});
        combo->addOption(dvr::US("1"), dvr::US("One"));
        // The text need not match an option; it is written on the combo as it stands.
        combo->selected = dvr::US("free text");
        CHECK_EQUAL(0u, modified.events.size());
        CHECK_EQUAL("<combo id=\"c\" selected=\"free text\"><option id=\"1\" label=\"One\"/></combo>", xmlOf(*combo));
        combo->change(dvr::US("typed"));
        // As with the select, the typed text reaches listeners at most and does not overwrite the
        // stored one.
        CHECK(combo->selected == "free text");
        // Removing the options raises the first and only modification of this test and leaves the
        // selected text alone, which the last XML shows.
        combo->setOptions({});
        CHECK_EQUAL(1u, modified.events.size());
        CHECK_EQUAL("<combo id=\"c\" selected=\"free text\"/>", xmlOf(*combo));
    }
}
