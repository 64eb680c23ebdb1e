// Tests of the input elements: their XML as the container's factories make them and after setters,
// which setters raise a modification, and what a change from the browser stores.
#include "testing/case_check.h"
#include "window/tests/window_fixture.h"
#include "window/window.h"
#include "window/window_containers.h"
#include "window/window_element_events.h"
#include "window/window_events.h"
#include "window/window_inputs.h"
#include "window/window_text_input.h"

#include <UnitTest++/UnitTestPP.h>

#include <functional>
#include <string>

using window_fixture::EventRecorder;
using window_fixture::xmlOf;

// The elements come from the factories of a container, either a parentless WindowList for the XML
// tables or a Window where events are counted. Setters act for the program and may raise
// KEVT_ELEMENT_MODIFIED on the window, whereas change() acts for the browser and raises
// KEVT_CHANGED on the element. Which of the two stores a value, and which one the XML reveals,
// differs by element, and the tables below fix those differences.
SUITE(WindowInputElements)
{
    // The expected strings are compared whole, so attribute order matters as well: it is
    // alphabetical for these elements. Flags that are off are left out, whereas empty texts such
    // as label="" are written.
    TEST(GoldenXmlOfEachInput)
    {
        struct Case {
            char const* name;
            // Builds the element inside the given list and returns a pointer that is only used
            // while that list exists.
            std::function<WindowElement*(WindowList&)> make;
            char const* expected;
        } const cases[] = {
            {"text input with every flag",
             [](WindowList& c) {
                 WindowTextInput* const input = c.addTextInput(dvr::US("t"), dvr::US("v"), dvr::US("p"));
                 input->setIsSubmit(true);
                 input->setReadOnly(true);
                 input->setConstantChangeUpdates(true);
                 input->setLabel(dvr::US("L"));
                 // The size is written as given, with no lower bound.
                 input->setSize(-4);
                 return input;
             },
             "<textinput constantChangeUpdates=\"true\" controltype=\"submit\" id=\"t\" label=\"L\" placeholder=\"p\" "
             "readonly=\"true\" size=\"-4\" value=\"v\"/>"},
            {"flags turned off again",
             [](WindowList& c) {
                 WindowTextInput* const input = c.addTextInput(dvr::US("t"), dvr::US("v"), dvr::US("p"));
                 input->setIsSubmit(true);
                 // Turning a flag off must remove its attribute again, not write "false". The rest
                 // shows the defaults of a text input: an empty label and size 30.
                 input->setIsSubmit(false);
                 input->setConstantChangeUpdates(true);
                 input->setConstantChangeUpdates(false);
                 return input;
             },
             "<textinput id=\"t\" label=\"\" placeholder=\"p\" size=\"30\" value=\"v\"/>"},
            {"password",
             [](WindowList& c) { return c.addPassword(dvr::US("pw"), dvr::US("Key"), dvr::US("Password")); },
             "<password id=\"pw\" label=\"Key\" placeholder=\"Password\" size=\"30\" value=\"\"/>"},
            {"password with a value set and typed",
             [](WindowList& c) {
                 WindowPassword* const password = c.addPassword(dvr::US("pw"), {}, {});
                 // Neither a value set by the program nor one typed in the browser may reach the
                 // XML, so value stays empty after both calls.
                 password->setValue(dvr::US("secret"));
                 password->change(dvr::US("typed"));
                 password->setIsSubmit(true);
                 return password;
             },
             "<password controltype=\"submit\" id=\"pw\" label=\"\" placeholder=\"\" size=\"30\" value=\"\"/>"},
            {"text area", [](WindowList& c) { return c.addTextArea(dvr::US("a"), dvr::US("x<y"), 40, 5, true); },
             "<textarea id=\"a\" readonly=\"true\" rows=\"5\" text=\"x&lt;y\" width=\"40\"/>"},
            {"empty editable text area", [](WindowList& c) { return c.addTextArea(dvr::US("a"), {}, 0, -1, false); },
             "<textarea id=\"a\" rows=\"-1\" text=\"\" width=\"0\"/>"},
            {"check box ticked", [](WindowList& c) { return c.addCheckBox(dvr::US("c"), dvr::US("On"), true); },
             "<checkbox checked=\"true\" id=\"c\" label=\"On\"/>"},
            {"check box not ticked", [](WindowList& c) { return c.addCheckBox(dvr::US("c"), dvr::US("On"), false); },
             "<checkbox id=\"c\" label=\"On\"/>"},
            {"colour in any form", [](WindowList& c) { return c.addColor(dvr::US("k"), dvr::US("not a colour")); },
             "<color id=\"k\" value=\"not a colour\"/>"},
            {"slider",
             [](WindowList& c) {
                 // The pair is minimum then maximum, and the value starts at 0.
                 return c.addSlider(dvr::US("s"), dvr::US("Level"), {-10, 10});
             },
             "<slider id=\"s\" label=\"Level\" max=\"10\" min=\"-10\" value=\"0\"/>"},
            {"slider value out of range is kept",
             [](WindowList& c) {
                 WindowSlider* const slider = c.addSlider(dvr::US("s"), dvr::US("Level"), {-10, 10});
                 // Setters do not clamp: 50 stays 50 although the maximum is 10.
                 slider->setValue(50);
                 return slider;
             },
             "<slider id=\"s\" label=\"Level\" max=\"10\" min=\"-10\" value=\"50\"/>"},
            {"number with min above max",
             [](WindowList& c) {
                 WindowNumber* const number = c.addNumber(dvr::US("n"), dvr::US("N"), {-10, 10});
                 // The limits are not compared with each other either, so a minimum of 20 above
                 // the maximum of 10 is written unchanged.
                 number->setMin(20);
                 number->setValue(50);
                 return number;
             },
             "<number id=\"n\" label=\"N\" max=\"10\" min=\"20\" value=\"50\"/>"},
        };
        for (auto const& test : cases) {
            WindowList list(nullptr, dvr::US("list"), -1);
            WindowElement const* const element = test.make(list);
            // The factory must set the parent itself, since the test only passes the list to it.
            CHECK_CASE(test.name, element != nullptr && element->parent() == &list);
            CHECK_CASE_EQUAL(test.name, std::string(test.expected), xmlOf(*element));
        }
    }

    // Types 0, 2 and 3 have their own output: none, submit and refresh. The remaining values, here
    // 1, 4 and -1, come out as close.
    TEST(ButtonControlTypes)
    {
        struct Case {
            int type;
            char const* expected;
        } const cases[] = {
            {0, "<button id=\"b\" label=\"Go\"/>"},
            {1, "<button controltype=\"close\" id=\"b\" label=\"Go\"/>"},
            {2, "<button controltype=\"submit\" id=\"b\" label=\"Go\"/>"},
            {3, "<button controltype=\"refresh\" id=\"b\" label=\"Go\"/>"},
            {4, "<button controltype=\"close\" id=\"b\" label=\"Go\"/>"},
            {-1, "<button controltype=\"close\" id=\"b\" label=\"Go\"/>"},
        };
        for (auto const& test : cases) {
            WindowList list(nullptr, dvr::US("list"), -1);
            WindowButton* const button = list.addButton(dvr::US("b"), dvr::US("Go"));
            // The cast lets the table include numbers beyond the named control types.
            button->setControlType(static_cast<WindowButton::ControlType>(test.type));
            CHECK_CASE_EQUAL(test.type, std::string(test.expected), xmlOf(*button));
        }
    }

    // Setters of the text input, text area, check box and slider raise even when the value stays
    // the same. The button label raises only when it differs, and the control type does not raise.
    TEST(WhichSettersRaiseAModification)
    {
        Window window(dvr::US("w"));
        WindowTextInput* const input = window.addTextInput(dvr::US("ti"), dvr::US("v"), {});
        WindowPassword* const password = window.addPassword(dvr::US("pw"), {}, {});
        WindowTextArea* const area = window.addTextArea(dvr::US("ta"), dvr::US("x"), 1, 1, false);
        WindowButton* const button = window.addButton(dvr::US("b"), dvr::US("Go"));
        WindowCheckBox* const box = window.addCheckBox(dvr::US("c"), {}, false);
        WindowSlider* const slider = window.addSlider(dvr::US("s"), {}, {0, 1});
        struct Case {
            char const* name;
            std::function<void()> set;
            std::size_t raised;
        } const cases[] = {
            {"text input value unchanged, twice",
             [&] {
                 input->setValue(dvr::US("v"));
                 input->setValue(dvr::US("v"));
             },
             2},
            {"text input flags unchanged",
             [&] {
                 input->setIsSubmit(false);
                 input->setConstantChangeUpdates(false);
             },
             2},
            {"password setters", [&] { password->setLabel(dvr::US("P")); }, 1},
            {"text area text unchanged", [&] { area->setText(dvr::US("x")); }, 1},
            {"button label unchanged", [&] { button->setLabel(dvr::US("Go")); }, 0},
            {"button label changed", [&] { button->setLabel(dvr::US("Stop")); }, 1},
            {"button control type", [&] { button->setControlType(WindowButton::Close); }, 0},
            {"check box unchanged", [&] { box->setIsChecked(false); }, 1},
            {"slider value", [&] { slider->setValue(0); }, 1},
        };
        for (auto const& test : cases) {
            // A new recorder per case starts its count at zero, after the elements were added and
            // after the earlier cases.
            EventRecorder const recorder(window, {KEVT_ELEMENT_MODIFIED});
            test.set();
            CHECK_CASE_EQUAL(test.name, test.raised, recorder.events.size());
        }
        CHECK(button->label() == "Stop");
    }

    // change() stores the text in the text input, the password and the text area. For the check
    // box and the number it leaves the state alone, so the program has to take the new value from
    // the event.
    TEST(OnlyTheTextInputsKeepWhatTheBrowserSends)
    {
        Window window(dvr::US("w"));
        WindowTextInput* const input = window.addTextInput(dvr::US("ti"), dvr::US("old"), {});
        WindowPassword* const password = window.addPassword(dvr::US("pw"), {}, {});
        // Created read-only, and change() still stores the text: the flag shows in the XML but
        // does not stop a change.
        WindowTextArea* const area = window.addTextArea(dvr::US("ta"), dvr::US("old"), 1, 1, true);
        WindowCheckBox* const box = window.addCheckBox(dvr::US("c"), dvr::US("On"), false);
        WindowNumber* const number = window.addNumber(dvr::US("n"), {}, {0, 9});
        // Set up after the factories have run, so a count of zero covers the five change() calls
        // and nothing earlier.
        EventRecorder const modified(window, {KEVT_ELEMENT_MODIFIED});
        EventRecorder const changed(*box, {KEVT_CHANGED});
        EventRecorder const typed(*password, {KEVT_CHANGED});

        input->change(dvr::US("new"));
        password->change(dvr::US("hunter2"));
        area->change(dvr::US("edited"));
        box->change(dvr::US("true"));
        number->change(dvr::US("7"));

        CHECK_EQUAL(0u, modified.events.size());
        CHECK(input->value() == "new");
        CHECK(area->text() == "edited");
        // The password keeps the typed text for the program, while shownValue(), the text meant
        // for display, stays empty.
        CHECK(password->value() == "hunter2" && password->shownValue().empty());
        // The browser sent "true" and "7", but the box is still unticked and the number still 0.
        CHECK(!box->isChecked() && number->value() == 0);
        CHECK_EQUAL("<checkbox id=\"c\" label=\"On\"/>", xmlOf(*box));
        // The event carries the raw text "true" and the element's id, which is enough for a
        // handler to act although the box itself did not change.
        auto const* const event = changed.at<KWindowElementEvent>(0);
        CHECK(event != nullptr && event->elementId() == "c" && event->value() == "true");
        auto const* const typedEvent = typed.at<KWindowElementEvent>(0);
        CHECK(typedEvent != nullptr && typedEvent->value() == "hunter2");
    }
}
