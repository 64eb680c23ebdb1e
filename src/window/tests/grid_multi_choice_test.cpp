// Tests of the grid and the multi-choice list: their XML, which operations raise a modification, and
// how the browser's edits and switches are read, raised and (for the multi-choice) stored.
#include "testing/case_check.h"
#include "window/tests/window_fixture.h"
#include "window/window.h"
#include "window/window_events.h"
#include "window/window_grid.h"
#include "window/window_multi_choice.h"

#include <UnitTest++/UnitTestPP.h>

#include <map>
#include <string>

using window_fixture::EventRecorder;
using window_fixture::xmlOf;

namespace {

using Values = std::map<dvr::UString, dvr::UString>;

} // namespace

// Each test builds its own Window, adds the element under test, and only then creates its
// EventRecorders, so the recorders see just the calls that follow. A recorder on the window
// collects KEVT_ELEMENT_MODIFIED, which stands for changes made by the program. A recorder on the
// element collects that element's own change event, raised when change() receives the browser's
// key and value map. The tests compare the recorded events with the stored rows or choices to keep
// those two paths apart.
SUITE(WindowGridAndMultiChoice)
{
    // The bare grid shows that flags which are off leave no attribute at all, while height and
    // width are written even at -1. The full grid turns on both flags and has one column of each
    // sort.
    TEST(GridXmlHoldsTheColumnsAndNeverTheRows)
    {
        Window window(dvr::US("w"));
        WindowGrid* const bare = window.addGrid(dvr::US("g0"), false, 200, -1, false);
        CHECK_EQUAL("<grid height=\"200\" id=\"g0\" width=\"-1\"/>", xmlOf(*bare));

        WindowGrid* const grid = window.addGrid(dvr::US("g"), true, 300, 640, true);
        // The last two flags are hidden and editable, in that order. This column is not editable,
        // so its value list is dropped from the XML.
        grid->addColumn(dvr::US("name"), dvr::US("Name"), 120, false, false, {dvr::US("ignored")});
        // Edit values are joined with "|" and not escaped: "a", "b|c" and "d" come out as a|b|c|d,
        // which reads as four values, not three.
        grid->addColumn(dvr::US("type"), dvr::US("Type"), 0, true, true, {dvr::US("a"), dvr::US("b|c"), dvr::US("d")});
        // An editable column without values still becomes a select, with an empty editvalues
        // attribute.
        grid->addColumn(dvr::US("pick"), dvr::US("Pick"), 50, false, true, {});
        grid->addButtonColumn(dvr::US("go"), dvr::US("Go"), 30);
        // Rows are set before the XML is taken, so their absence from the expected text is a real
        // result and not just an empty grid.
        grid->setRows({WindowGrid::Row{{{dvr::US("name"), dvr::US("never written")}}, true, true}});
        CHECK_EQUAL("<grid height=\"300\" id=\"g\" multiselect=\"true\" selectable=\"true\" width=\"640\">"
                    "<column id=\"name\" name=\"Name\" width=\"120\"/>"
                    "<column id=\"type\" name=\"Type\" width=\"0\" edittype=\"select\" editable=\"true\" "
                    "editvalues=\"a|b|c|d\" hidden=\"true\"/>"
                    "<column id=\"pick\" name=\"Pick\" width=\"50\" edittype=\"select\" editable=\"true\" "
                    "editvalues=\"\"/>"
                    "<column id=\"go\" name=\"Go\" width=\"30\" button=\"true\"/>"
                    "</grid>",
                    xmlOf(*grid));
    }

    TEST(GridRaisesAModificationOnlyForSetRows)
    {
        Window window(dvr::US("w"));
        WindowGrid* const grid = window.addGrid(dvr::US("g"), false, 200, -1, false);
        // Created after addGrid, so the count starts with the column calls.
        EventRecorder const modified(window, {KEVT_ELEMENT_MODIFIED});
        grid->addColumn(dvr::US("a"), dvr::US("A"), 1, false, false, {});
        grid->addButtonColumn(dvr::US("b"), dvr::US("B"), 1);
        CHECK_EQUAL(0u, modified.events.size());
        // No column is called "zz", yet the value is kept: setRows does not match rows against the
        // columns.
        grid->setRows({WindowGrid::Row{}, WindowGrid::Row{{{dvr::US("zz"), dvr::US("kept")}}, false, false}});
        CHECK_EQUAL(2u, grid->rows().size());
        CHECK(grid->rows()[1].values.at(dvr::US("zz")) == "kept");
        // Clearing counts like any other call, so two setRows calls give two modifications.
        grid->setRows({});
        CHECK_EQUAL(2u, modified.events.size());
        CHECK(grid->rows().empty());
    }

    // change() turns the map into one KWindowGridEvent. A missing key gives 0 or an empty text,
    // and the row is read as a leading integer: " 12ab" gives 12, "x1" gives 0 and "-3" stays -3.
    // Neither the row nor the column is checked against the grid.
    TEST(GridChangeReadsRowColumnAndValueAndStoresNothing)
    {
        struct Case {
            char const* name;
            Values values;
            int row;
            char const* column;
            char const* value;
        } const cases[] = {
            {"all three",
             {{dvr::US("row"), dvr::US("2")}, {dvr::US("column"), dvr::US("c")}, {dvr::US("value"), dvr::US("v")}},
             2,
             "c",
             "v"},
            {"nothing", {}, 0, "", ""},
            {"row without digits", {{dvr::US("row"), dvr::US("x1")}}, 0, "", ""},
            {"digits then letters", {{dvr::US("row"), dvr::US(" 12ab")}}, 12, "", ""},
            {"negative row and unknown column",
             {{dvr::US("row"), dvr::US("-3")}, {dvr::US("column"), dvr::US("nope")}, {dvr::US("extra"), dvr::US("1")}},
             -3,
             "nope",
             ""},
        };
        for (auto const& test : cases) {
            Window window(dvr::US("w"));
            WindowGrid* const grid = window.addGrid(dvr::US("g"), false, 200, -1, false);
            // The stored cell sits in column "c", the one the first case edits to "v", so a change
            // that stored its value would show as "old" being lost.
            grid->setRows({WindowGrid::Row{{{dvr::US("c"), dvr::US("old")}}, false, false}});
            EventRecorder const changed(*grid, {KEVT_GRID_CHANGED});
            EventRecorder const modified(window, {KEVT_ELEMENT_MODIFIED});
            grid->change(test.values);
            auto const* const event = changed.at<KWindowGridEvent>(0);
            CHECK_CASE(test.name, changed.events.size() == 1 && event != nullptr);
            // A failed check does not end the test, so the guard keeps a missing event from being
            // dereferenced and lets the remaining cases run.
            if (event != nullptr) {
                CHECK_CASE_EQUAL(test.name, test.row, event->row);
                CHECK_CASE(test.name, event->column == test.column && event->value == test.value);
                CHECK_CASE(test.name, event->GetEventObject() == grid && event->GetId() == 0);
            }
            CHECK_CASE(test.name, modified.events.empty() && grid->rows()[0].values.at(dvr::US("c")) == "old");
        }
    }

    // Without a height argument the list gets 200. An unselected choice has no selected attribute,
    // and the "&" in a name is escaped.
    TEST(MultiChoiceXml)
    {
        Window window(dvr::US("w"));
        auto* const bare = new WindowMultiChoice(&window, dvr::US("m0"));
        window.addChild(bare, WindowElementContainer::Append);
        CHECK_EQUAL("<multichoice height=\"200\" id=\"m0\" width=\"-1\"/>", xmlOf(*bare));

        auto* const list = new WindowMultiChoice(&window, dvr::US("m"), 80);
        window.addChild(list, WindowElementContainer::Append);
        list->setShowSelectAllButton(true);
        list->addChoice({dvr::US("a"), dvr::US("Alpha"), true});
        list->addChoice({dvr::US("b"), dvr::US("B&b"), false});
        CHECK_EQUAL("<multichoice _selectall=\"Select all\" height=\"80\" id=\"m\" width=\"-1\">"
                    "<choice id=\"a\" name=\"Alpha\" selected=\"true\"/>"
                    "<choice id=\"b\" name=\"B&amp;b\"/>"
                    "</multichoice>",
                    xmlOf(*list));
    }

    // The "selected" text is read as an integer and any value but 0 means on, so "7" and "-2"
    // select while "", "yes" and a missing key do not.
    TEST(MultiChoiceChangeRaisesFirstThenStores)
    {
        struct Case {
            char const* name;
            char const* selected; // null: no "selected" key
            bool on;
        } const cases[] = {
            {"one", "1", true},          {"zero", "0", false},        {"empty", "", false},
            {"missing", nullptr, false}, {"no digits", "yes", false}, {"negative", "-2", true},
            {"other number", "7", true},
        };
        for (auto const& test : cases) {
            Window window(dvr::US("w"));
            auto* const list = new WindowMultiChoice(&window, dvr::US("m"));
            window.addChild(list, WindowElementContainer::Append);
            // The choices start opposite to the expected result, so each case has to make a
            // visible change.
            bool const before = !test.on;
            list->addChoice({dvr::US("x"), dvr::US("X"), before});
            list->addChoice({dvr::US("y"), dvr::US("Y"), before});
            // The id "x" is used twice on purpose: a change must reach both entries and leave "y"
            // alone.
            list->addChoice({dvr::US("x"), dvr::US("X again"), before});
            // Starts at the value the handler must not see. In case "one" it is true while the
            // choices are still false, so the later check fails if the handler never runs or runs
            // after the store.
            bool seenDuringEvent = test.on;
            list->Bind(wxEventTypeTag<wxEvent>(KEVT_MULTICHOICE_CHANGED),
                       [&](wxEvent&) { seenDuringEvent = list->choices()[0].selected; });
            EventRecorder const changed(*list, {KEVT_MULTICHOICE_CHANGED});
            EventRecorder const modified(window, {KEVT_ELEMENT_MODIFIED});
            Values values{{dvr::US("id"), dvr::US("x")}};
            if (test.selected != nullptr)
                values[dvr::US("selected")] = dvr::UString::fromUTF8(test.selected);
            list->change(values);
            auto const* const event = changed.at<KWindowMultiChoiceEvent>(0);
            CHECK_CASE(test.name, event != nullptr && event->choiceId == "x" && event->selected == test.on &&
                                      event->GetEventObject() == list);
            CHECK_CASE_EQUAL(test.name, before, seenDuringEvent);
            auto const choices = list->choices();
            CHECK_CASE(test.name, choices[0].selected == test.on && choices[2].selected == test.on);
            CHECK_CASE(test.name, choices[1].selected == before && modified.events.empty());
        }
    }

    TEST(MultiChoiceUnknownIdAndWhatRaisesAModification)
    {
        Window window(dvr::US("w"));
        auto* const list = new WindowMultiChoice(&window, dvr::US("m"));
        window.addChild(list, WindowElementContainer::Append);
        EventRecorder const changed(*list, {KEVT_MULTICHOICE_CHANGED});
        EventRecorder const modified(window, {KEVT_ELEMENT_MODIFIED});
        list->addChoice({dvr::US("a"), dvr::US("A"), false});
        list->setShowSelectAllButton(true);
        CHECK_EQUAL(0u, modified.events.size());
        // An id that no choice has still raises the event, but nothing is stored.
        list->change({{dvr::US("id"), dvr::US("nobody")}, {dvr::US("selected"), dvr::US("1")}});
        CHECK_EQUAL(1u, changed.events.size());
        CHECK(!list->choices()[0].selected);
        // The total of one modification belongs to setChoices alone: adding a choice, showing the
        // button and the browser's change raised none.
        list->setChoices({});
        CHECK_EQUAL(1u, modified.events.size());
        CHECK(list->choices().empty());
    }
}
