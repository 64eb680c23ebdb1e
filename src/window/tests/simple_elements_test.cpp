// Tests of the simple elements: their XML as the factories make them, and which setters raise a
// modification.
#include "testing/case_check.h"
#include "window/tests/window_fixture.h"
#include "window/window_containers.h"
#include "window/window_element_events.h"
#include "window/window_events.h"
#include "window/window_inputs.h"
#include "window/window_link.h"
#include "window/window_progress_bar.h"
#include "window/window_text.h"
#include "window/window_text_input.h"

#include <UnitTest++/UnitTestPP.h>

#include <functional>
#include <string>

using window_fixture::EventRecorder;
using window_fixture::xmlOf;

// Checks the simple elements that a WindowList makes: the XML each has when its factory returns
// it, and the modifications its setters raise. The golden table builds a new list for each case,
// so its cases are independent. The setter table shares one list and one set of elements, so a
// value set in one case is still there in the next and the order of the cases matters. In the
// golden strings the attributes stand in alphabetical order.
SUITE(WindowSimpleElements)
{
    TEST(GoldenXmlOfEachElementAsItsFactoryMakesIt)
    {
        // make calls one factory, and where needed some setters, and returns the element to be
        // written. The golden string is compared whole, so a new attribute on an element means
        // changing its string here.
        struct Case {
            char const* name;
            std::function<WindowElement*(WindowList&)> make;
            char const* expected;
        } const cases[] = {
            {"text", [](WindowList& c) { return c.addText(dvr::US("Hello"), dvr::US("t1")); },
             "<text id=\"t1\" text=\"Hello\" type=\"normal\"/>"},
            {"error text", [](WindowList& c) { return c.addErrorText(dvr::US("e"), dvr::US("Wrong")); },
             "<text id=\"e\" text=\"Wrong\" type=\"error\"/>"},
            {"text of type 4",
             [](WindowList& c) {
                 // The empty id is left out of the XML altogether. addText takes the text first
                 // and the id second, while addErrorText takes them the other way round.
                 WindowText* const text = c.addText(dvr::US("x"), dvr::UString());
                 // With type 4 the element is written without a type attribute, where the
                 // factory's own type gives "normal".
                 text->setType(static_cast<WindowText::Type>(4));
                 return text;
             },
             "<text text=\"x\"/>"},
            {"plain text",
             [](WindowList& c) {
                 // An empty text is still written as text="", unlike an empty id, which is
                 // dropped.
                 WindowText* const text = c.addText(dvr::UString(), dvr::US("p"));
                 text->setType(WindowText::Plain);
                 return text;
             },
             "<text id=\"p\" text=\"\" type=\"plain\"/>"},
            {"link in the same tab",
             [](WindowList& c) { return c.addLink(dvr::US("/a"), dvr::US("A"), false, dvr::US("l")); },
             "<link id=\"l\" label=\"A\" target=\"\" url=\"/a\"/>"},
            {"link in a new tab",
             [](WindowList& c) { return c.addLink(dvr::US("/b"), dvr::US("B"), true, dvr::UString()); },
             "<link label=\"B\" target=\"_blank\" url=\"/b\"/>"},
            {"new image", [](WindowList& c) { return c.addImage(dvr::US("i"), dvr::US("/x.png")); },
             "<image id=\"i\" src=\"/x.png\" title=\"\"/>"},
            {"image with one side",
             [](WindowList& c) {
                 WindowImage* const image = c.addImage(dvr::US("i"), dvr::US("/x.png"));
                 // Height and width are written together or not at all: with -1 for one side, the
                 // valid 320 is dropped too.
                 image->setSize({320, -1});
                 return image;
             },
             "<image id=\"i\" src=\"/x.png\" title=\"\"/>"},
            {"image of size 0 x 0",
             [](WindowList& c) {
                 WindowImage* const image = c.addImage(dvr::US("i"), dvr::US("/x.png"));
                 // Zero is a real size, so both attributes appear. Only a negative side, as in the
                 // case before, keeps them out.
                 image->setSize({0, 0});
                 image->setTitle(dvr::US("T"));
                 return image;
             },
             "<image height=\"0\" id=\"i\" src=\"/x.png\" title=\"T\" width=\"0\"/>"},
            {"tooltip", [](WindowList& c) { return c.addTooltip(dvr::US("Help"), dvr::US("h")); },
             "<tooltip id=\"h\" text=\"Help\"/>"},
            {"topic", [](WindowList& c) { return c.addTopic(dvr::US("Network")); }, "<topic topic=\"Network\"/>"},
            {"line break", [](WindowList& c) { return c.addLineBreak(); }, "<linebreak/>"},
            {"hidden line break",
             [](WindowList& c) {
                 WindowLineBreak* const lineBreak = c.addLineBreak();
                 // The hidden attribute appears only once it is true; the plain line break above
                 // has none.
                 lineBreak->setHidden(true);
                 return lineBreak;
             },
             "<linebreak hidden=\"true\"/>"},
            {"progress bar",
             [](WindowList& c) {
                 WindowProgressBar* const bar = c.addProgressBar(dvr::US("pb"), false);
                 // Maximum and value do not show in the XML, which has only the id and the
                 // indeterminate flag given to the factory.
                 bar->setMax(10);
                 bar->setValue(5);
                 return bar;
             },
             "<progressbar id=\"pb\" indeterminate=\"false\"/>"},
            {"number", [](WindowList& c) { return c.addNumber(dvr::US("n"), dvr::US("Count"), {-5, 5}); },
             "<number id=\"n\" label=\"Count\" max=\"5\" min=\"-5\" value=\"0\"/>"},
            {"file",
             [](WindowList& c) { return c.addFile(dvr::US("f"), dvr::US("*.conf"), dvr::US("Pick"), dvr::US("Load")); },
             "<file accept=\"*.conf\" id=\"f\" submitText=\"Load\" topic=\"Pick\"/>"},
            {"radio button",
             [](WindowList& c) { return c.addRadioButton(dvr::US("r"), dvr::US("g"), dvr::US("One"), true); },
             "<radiobutton checked=\"true\" id=\"r\" label=\"One\" name=\"g\"/>"},
            {"button", [](WindowList& c) { return c.addButton(dvr::US("b"), dvr::US("Go")); },
             "<button id=\"b\" label=\"Go\"/>"},
            {"submit button",
             [](WindowList& c) {
                 WindowButton* const button = c.addButton(dvr::US("b"), dvr::US("Go"));
                 // A button from the factory has no controltype attribute; setting the type to
                 // Submit adds it.
                 button->setControlType(WindowButton::Submit);
                 return button;
             },
             "<button controltype=\"submit\" id=\"b\" label=\"Go\"/>"},
            {"text input",
             [](WindowList& c) { return c.addTextInput(dvr::US("ti"), dvr::US("v"), dvr::US("Type here")); },
             "<textinput id=\"ti\" label=\"\" placeholder=\"Type here\" size=\"30\" value=\"v\"/>"},
            {"labelled read-only silent text input",
             [](WindowList& c) { return c.addTextInput(dvr::US("ti"), dvr::US("Name"), true, true, 12, dvr::US("x")); },
             "<textinput id=\"ti\" label=\"Name\" placeholder=\"\" readonly=\"true\" silent=\"true\" size=\"12\" "
             "value=\"x\"/>"},
        };
        for (auto const& test : cases) {
            // The list has no parent of its own, and lives as long as the case, so the element's
            // parent pointer stays valid for the checks.
            WindowList list(nullptr, dvr::US("list"), -1);
            WindowElement const* const element = test.make(list);
            // The factory must also have attached the element, not merely created it.
            CHECK_CASE(test.name, element != nullptr && element->parent() == &list);
            CHECK_CASE_EQUAL(test.name, std::string(test.expected), xmlOf(*element));
        }
    }

    TEST(WhichSettersRaiseAModification)
    {
        // These elements serve all the cases below. The starting values matter, because several
        // cases set exactly what the factory was given and expect either no event or one.
        WindowList list(nullptr, dvr::US("list"), -1);
        WindowText* const text = list.addText(dvr::US("same"), dvr::US("t"));
        WindowLink* const link = list.addLink(dvr::US("/u"), dvr::US("L"), false, dvr::US("l"));
        WindowImage* const image = list.addImage(dvr::US("i"), dvr::US("/p"));
        WindowProgressBar* const bar = list.addProgressBar(dvr::US("b"), true);
        // The limits 0 and 9 and the label N are repeated by the number case below, to show that
        // its setters do not compare.
        WindowNumber* const number = list.addNumber(dvr::US("n"), dvr::US("N"), {0, 9});
        WindowTextInput* const input = list.addTextInput(dvr::US("ti"), dvr::UString(), dvr::UString());
        // raised is the number of KEVT_MODIFIED events that set must cause on element. A setter
        // either compares first, giving 0 for an unchanged value, or raises on each call. The link
        // cases rely on their order: "/u" is unchanged only as long as "/v" has not been set.
        struct Case {
            char const* name;
            WindowElement* element;
            std::function<void()> set;
            std::size_t raised;
        } const cases[] = {
            {"text unchanged still raises", text, [&] { text->setText(dvr::US("same")); }, 1},
            {"text type", text, [&] { text->setType(WindowText::Normal); }, 1},
            {"link url unchanged", link, [&] { link->setUrl(dvr::US("/u")); }, 0},
            {"link url changed", link, [&] { link->setUrl(dvr::US("/v")); }, 1},
            {"link label unchanged", link, [&] { link->setLabel(dvr::US("L")); }, 0},
            {"link label changed", link, [&] { link->setLabel(dvr::US("M")); }, 1},
            {"image title changed twice to one value", image,
             [&] {
                 image->setTitle(dvr::US("T"));
                 // The title starts empty, so the first call changes it and the second finds "T"
                 // already there: one event for two calls.
                 image->setTitle(dvr::US("T"));
             },
             1},
            {"image size", image, [&] { image->setSize({1, 2}); }, 0},
            {"progress value twice", bar,
             [&] {
                 bar->setValue(5);
                 // The value setter compares as well, so only the first 5 raises, even though this
                 // bar was made indeterminate.
                 bar->setValue(5);
             },
             1},
            {"progress max unchanged", bar, [&] { bar->setMax(0); }, 0},
            {"number setters always", number,
             [&] {
                 // All four values equal what the number already has, the 0 being the value a new
                 // number starts with, and still each call raises: four calls, four events.
                 number->setMin(0);
                 number->setMax(9);
                 number->setValue(0);
                 number->setLabel(dvr::US("N"));
             },
             4},
            {"text input setters always", input,
             [&] {
                 // The empty label and the size 30 are what the short factory form gives, so these
                 // three calls change nothing and yet raise three events.
                 input->setLabel(dvr::UString());
                 input->setReadOnly(false);
                 input->setSize(30);
             },
             3},
        };
        for (auto const& test : cases) {
            // The recorder is made inside the loop and before set runs, so each count starts at
            // zero and holds only events raised on this one element.
            EventRecorder const recorder(*test.element, {KEVT_MODIFIED});
            test.set();
            CHECK_CASE_EQUAL(test.name, test.raised, recorder.events.size());
            for (std::size_t i = 0; i < recorder.events.size(); ++i) {
                auto const* const event = recorder.at<KWindowElementModifiedEvent>(i);
                // These setters name no attribute and report no change of visibility, so a
                // listener learns only that the element was modified. With no events recorded, the
                // loop has nothing to check.
                CHECK_CASE(test.name, event != nullptr && event->attribute.empty() && !event->hiddenChanged);
            }
        }
        // setSize raised nothing, but it must still have stored the size {1, 2}.
        CHECK_EQUAL(2, image->size().GetHeight());
        CHECK_EQUAL(9, number->max());
    }
}
