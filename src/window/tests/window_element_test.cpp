// Tests of the element base: the XML of the base attributes, the modification events of the setters,
// browser clicks and changes, the translation helper and the event copies.
#include "window/window_element.h"

#include "testing/case_check.h"
#include "window/tests/window_fixture.h"
#include "window/window_element_events.h"
#include "window/window_events.h"

#include <UnitTest++/UnitTestPP.h>

#include <functional>
#include <set>
#include <string>

using window_fixture::EventRecorder;
using window_fixture::Probe;
using window_fixture::xmlOf;

SUITE(WindowElementBase)
{
    TEST(BaseAttributesAreWrittenInByteOrderOfTheirNames)
    {
        // An own attribute with an empty value is still written, as a="", but an empty id is left
        // out. The values outside the enums differ as well: an unknown state writes an empty
        // attribute, an unknown style none.
        struct Case {
            char const* name;
            char const* id;
            std::function<void(Probe&)> set;
            char const* expected;
        } const cases[] = {
            {"nothing set", "", [](Probe&) {}, "<probe/>"},
            {"own attributes only", "",
             [](Probe& probe) { probe.attributes = {{dvr::US("b"), dvr::US("2")}, {dvr::US("a"), dvr::UString()}}; },
             "<probe a=\"\" b=\"2\"/>"},
            {"every flag", "x",
             [](Probe& probe) {
                 // The setters run in another order than the expected attributes, so the sorting
                 // comes from the writer and not from the calls.
                 probe.setHidden(true);
                 probe.setBusy(true);
                 probe.setDisabled(true);
                 probe.setSilent(true);
                 probe.setState(WindowElement::StateSuccess);
                 probe.setStyle(WindowElement::StyleBorderless);
             },
             "<probe busy=\"true\" disabled=\"true\" hidden=\"true\" id=\"x\" silent=\"true\" state=\"success\" "
             "style=\"borderless\"/>"},
            {"text example", "t",
             [](Probe& probe) {
                 // Own attributes and those of the base are sorted together as one list: hidden,
                 // id and state come before text and type.
                 probe.attributes = {{dvr::US("text"), dvr::US("Hi")}, {dvr::US("type"), dvr::US("normal")}};
                 probe.setState(WindowElement::StateError);
                 probe.setHidden(true);
             },
             "<probe hidden=\"true\" id=\"t\" state=\"error\" text=\"Hi\" type=\"normal\"/>"},
            {"flags switched off again write nothing", "",
             [](Probe& probe) {
                 // False is expressed by leaving the attribute out, not by writing "false", so a
                 // flag switched on and off again looks the same as one left alone.
                 probe.setHidden(true);
                 probe.setHidden(false);
                 probe.setBusy(false);
             },
             "<probe/>"},
            {"the id replaces an own id", "mine",
             [](Probe& probe) { probe.attributes = {{dvr::US("id"), dvr::US("theirs")}}; }, "<probe id=\"mine\"/>"},
            {"an empty id keeps an own id", "",
             [](Probe& probe) { probe.attributes = {{dvr::US("id"), dvr::US("theirs")}}; },
             "<probe id=\"theirs\"/>"},
            {"unknown state writes it empty", "",
             [](Probe& probe) { probe.setState(static_cast<WindowElement::State>(7)); }, "<probe state=\"\"/>"},
            {"unknown style writes none", "",
             [](Probe& probe) { probe.setStyle(static_cast<WindowElement::Style>(5)); }, "<probe/>"},
            {"login screen style", "",
             [](Probe& probe) { probe.setStyle(WindowElement::StyleLoginScreen); }, "<probe style=\"loginscreen\"/>"},
            {"values are escaped", "",
             [](Probe& probe) { probe.attributes = {{dvr::US("text"), dvr::US("a<b&\"c\"")}}; },
             "<probe text=\"a&lt;b&amp;&quot;c&quot;\"/>"},
        };
        for (auto const& test : cases) {
            // Writing the XML needs no window, so a null parent will do. A new probe per case
            // keeps the flags of one case out of the next.
            Probe probe(nullptr, dvr::UString::fromUTF8(test.id));
            test.set(probe);
            CHECK_CASE_EQUAL(test.name, std::string(test.expected), xmlOf(probe));
        }
    }

    TEST(EachSetterRaisesOneModificationPerCall)
    {
        struct Case {
            char const* name;
            std::function<void(Probe&)> set;
            // The change flags expected in the event. Style and silent have none of their own, so
            // their events arrive with all four false.
            bool hidden, busy, disabled, state;
        } const cases[] = {
            {"hidden", [](Probe& p) { p.setHidden(true); }, true, false, false, false},
            {"busy", [](Probe& p) { p.setBusy(false); }, false, true, false, false},
            {"disabled", [](Probe& p) { p.setDisabled(true); }, false, false, true, false},
            {"state", [](Probe& p) { p.setState(WindowElement::StateHighlight); }, false, false, false, true},
            {"style", [](Probe& p) { p.setStyle(WindowElement::StyleLoginScreen); }, false, false, false, false},
            {"silent", [](Probe& p) { p.setSilent(true); }, false, false, false, false},
        };
        for (auto const& test : cases) {
            Probe probe(nullptr, dvr::US("p"));
            EventRecorder const recorder(probe, {KEVT_MODIFIED});
            test.set(probe);
            // The second call sets the value already in force and still raises an event: these
            // setters report calls, not changes. Likewise the busy case sets false on a probe that
            // was not busy.
            test.set(probe);
            CHECK_CASE_EQUAL(test.name, std::size_t(2), recorder.events.size());
            for (std::size_t i = 0; i < recorder.events.size(); ++i) {
                auto const* const event = recorder.at<KWindowElementModifiedEvent>(i);
                CHECK_CASE(test.name, event != nullptr);
                if (event == nullptr)
                    continue;
                CHECK_CASE_EQUAL(test.name, std::string("p"), event->elementId().getUTF8());
                CHECK_CASE_EQUAL(test.name, test.hidden, event->hiddenChanged);
                CHECK_CASE_EQUAL(test.name, test.busy, event->busyChanged);
                CHECK_CASE_EQUAL(test.name, test.disabled, event->disabledChanged);
                CHECK_CASE_EQUAL(test.name, test.state, event->stateChanged);
                // The base setters tell what changed through the flags and leave the attribute
                // name empty.
                CHECK_CASE(test.name, event->attribute.empty());
            }
        }
    }

    TEST(OnModifiedNamesTheAttribute)
    {
        Probe probe(nullptr, dvr::US("p"));
        EventRecorder const recorder(probe, {KEVT_MODIFIED});
        // The other way to report a change: the attribute is named and the flags stay false.
        probe.onModified(dvr::US("mask"));
        auto const* const event = recorder.at<KWindowElementModifiedEvent>(0);
        CHECK(event != nullptr && event->attribute == "mask" && !event->hiddenChanged);
    }

    TEST(ChangeRunsOnChangeBeforeTheHandlersAndClickCarriesItsValue)
    {
        Probe probe(nullptr, dvr::US("field"));
        dvr::UString seenByHandler;
        // The event type is bound with the general wxEvent class, so the handler has to cast to
        // reach the value. The cast is to a reference and would throw on an event of another
        // class.
        probe.Bind(wxEventTypeTag<wxEvent>(KEVT_CHANGED), [&](wxEvent& event) {
            // Copied inside the handler: "42" here proves that onChange had already stored it when
            // the event was raised.
            seenByHandler = probe.changedTo;
            auto const& changed = dynamic_cast<KWindowElementEvent const&>(event);
            CHECK_EQUAL("42", changed.value().getUTF8());
            CHECK_EQUAL("field", changed.elementId().getUTF8());
        });
        probe.change(dvr::US("42"));
        // Read straight after change() returns, so the handler must have run within that call and
        // not from a queue.
        CHECK_EQUAL("42", seenByHandler.getUTF8());

        // Made after the change above, so it sees the click alone. The count of 1 further down
        // shows that a click does not raise a change as well.
        EventRecorder const recorder(probe, {KEVT_CLICKED, KEVT_CHANGED});
        probe.click(dvr::US("arg"));
        auto const* const click = recorder.at<KWindowElementEvent>(0);
        CHECK(click != nullptr && click->GetEventType() == KEVT_CLICKED && click->value() == "arg");
        CHECK_EQUAL(1u, recorder.events.size());
    }

    TEST(ModificationsOfADetachedElementReachNobody)
    {
        Probe probe(nullptr, dvr::US("p"));
        // There is no window to tell, so raising the modification must do no harm, and the flag
        // itself is set all the same.
        probe.setHidden(true);
        CHECK(probe.window() == nullptr);
        CHECK(probe.isHidden());
    }

    TEST(UsaStripsAcceleratorMarksOfUntranslatedTexts)
    {
        // A pair of marks becomes one "&" and a single mark disappears. "&&&" is a pair followed
        // by a single mark at the very end, which leaves "&".
        struct Case {
            char const* text;
            char const* expected;
        } const cases[] = {
            {"Plain", "Plain"}, {"&Save", "Save"}, {"Fish && Chips", "Fish & Chips"}, {"&&&", "&"}, {"", ""},
        };
        for (auto const& test : cases)
            CHECK_CASE_EQUAL(test.text, std::string(test.expected),
                             WindowElement::usa_(dvr::UString::fromUTF8(test.text)).getUTF8());
    }

    TEST(ClonedEventsKeepEveryField)
    {
        KWindowElementModifiedEvent event(KEVT_CAMERA_MASK_MODIFIED, dvr::US("panel"));
        // All fields are set to something other than their defaults, so a copy that forgot one
        // would be noticed.
        event.disabledChanged = true;
        event.stateChanged = true;
        event.busyChanged = true;
        event.hiddenChanged = true;
        event.attribute = dvr::US("0101");
        // Clone returns a new object that belongs to the caller. wxWidgets clones events it puts
        // into a queue, so a field lost here would be missing for handlers called later.
        std::unique_ptr<wxEvent> const clone(event.Clone());
        // The cast gives null if Clone made an object of the base class, which would have lost the
        // flags and the attribute.
        auto const* const copy = dynamic_cast<KWindowElementModifiedEvent const*>(clone.get());
        CHECK(copy != nullptr);
        // CHECK notes the failure and goes on, so the test has to leave by itself before using a
        // null pointer.
        if (copy == nullptr)
            return;
        CHECK(copy->GetEventType() == KEVT_CAMERA_MASK_MODIFIED);
        CHECK_EQUAL("panel", copy->elementId().getUTF8());
        CHECK(copy->disabledChanged && copy->stateChanged && copy->busyChanged && copy->hiddenChanged);
        CHECK_EQUAL("0101", copy->attribute.getUTF8());

        KWindowElementEvent click(KEVT_CLICKED, dvr::US("b"));
        click.setValue(dvr::US("v"));
        // The plain element event is cloned separately because its value is a field the
        // modification above did not set.
        std::unique_ptr<wxEvent> const clickClone(click.Clone());
        auto const* const clickCopy = dynamic_cast<KWindowElementEvent const*>(clickClone.get());
        CHECK(clickCopy != nullptr && clickCopy->elementId() == "b" && clickCopy->value() == "v");
    }

    TEST(TheEventTypesAreDistinct)
    {
        // Handlers are chosen by type number, so two equal numbers would bring one event to the
        // handlers of the other. The list is kept by hand: a new type is covered once it is added
        // here.
        std::vector<wxEventType> const types = {
            KEVT_CLICKED, KEVT_CHANGED, KEVT_MODIFIED, KEVT_CAMERA_MASK_MODIFIED, KEVT_CALL_REQUESTED,
            KEVT_NOTICE_REQUESTED, KEVT_BUSY_REQUESTED, KEVT_UNBUSY_REQUESTED, KEVT_OPEN_DIALOG_REQUESTED,
            KEVT_OPEN_LINK_REQUESTED, KEVT_SAVE_AS_REQUESTED, KEVT_COOKIE_REQUESTED, KEVT_COMMAND_REQUESTED,
            KEVT_CLOSE_REQUESTED, KEVT_HIDE_REQUESTED, KEVT_SHOW_REQUESTED, KEVT_MENU_UPDATE_REQUESTED,
            KEVT_SUBMITTED, KEVT_ELEMENT_MODIFIED, KEVT_CONFIRMED, KEVT_VIDEO_CONFIG_SUBMITTED,
            KEVT_LOGIN_SUCCESSFUL, KEVT_UNDO_CLICKED, KEVT_GRID_CHANGED, KEVT_MULTICHOICE_CHANGED,
            KEVT_MENU_OPEN_WINDOW_REQUEST, KEVT_MENU_OPEN_FRAME_REQUEST};
        std::set<wxEventType> const distinct(types.begin(), types.end());
        // The set drops duplicates, so two types sharing a number make it smaller than the list.
        CHECK_EQUAL(types.size(), distinct.size());
        // wxEVT_NULL is the number of no event; a type holding it would not have been given one of
        // its own.
        CHECK(distinct.count(wxEVT_NULL) == 0);
    }
}
