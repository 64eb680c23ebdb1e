// What each kind of element sends the browser when it reports a change: the flag commands and
// states first, then the content updates by kind.
#include "web/ui/window_change_messages.h"

#include "testing/case_check.h"
#include "window/web_message.h"
#include "window/window.h"
#include "window/window_containers.h"
#include "window/window_element_events.h"
#include "window/window_events.h"
#include "window/window_grid.h"
#include "window/window_inputs.h"
#include "window/window_link.h"
#include "window/window_multi_choice.h"
#include "window/window_progress_bar.h"
#include "window/window_select.h"
#include "window/window_text.h"
#include "window/window_text_input.h"

#include <UnitTest++/UnitTestPP.h>
#include <json/json.h>
#include <libxml/tree.h>

#include <functional>
#include <string>

namespace {

// The message objects the change gives, each written compactly without its line feed, joined by " ".
std::string changeOf(WindowElement const& element, std::function<void(KWindowElementModifiedEvent&)> const& set = {})
{
    // Without a set function the event keeps its defaults, which is how the cases with {} ask for
    // an element's content instead of a flag command.
    KWindowElementModifiedEvent change(KEVT_MODIFIED, element.id());
    if (set)
        set(change);
    std::string joined;
    // The callback stands in for the page renderer. It has to free the document it is handed, and
    // its fixed markup keeps the real rendering out of the expected text.
    for (auto const& message : windowChangeMessages(dvr::US("w"), element, change, [](_xmlDoc* doc) {
             xmlFreeDoc(doc);
             return dvr::US("<html/>");
         })) {
        // Only the inner "message" object is compared; the envelope around it is left out.
        std::string text = WebMessage::toString(message->toJson()["message"]).getUTF8();
        // The serialised text ends in a line feed, so there is always a character to remove.
        text.pop_back();
        // The blank goes between messages only. An element that sends nothing therefore gives "",
        // which is what the slider case expects.
        joined += (joined.empty() ? "" : " ") + text;
    }
    return joined;
}

} // namespace

SUITE(WindowChangeMessages)
{
    // The flag cases use a button that is enabled, idle and visible, so they expect the commands
    // for the cleared state, such as "enableelement". They also fix the precedence: with disabled,
    // state and hidden all marked, one message comes out, and state wins over busy.
    TEST(EachKindOfElementSendsWhatTheBrowserShows)
    {
        Window window(dvr::US("w"));
        WindowContent* const content = window.addContent(dvr::US("Title"), dvr::US("c"));
        // Empty on purpose: the case expects a single blank in its place.
        WindowText* const text = window.addText(dvr::UString(), dvr::US("t"));
        WindowTextArea* const area = window.addTextArea(dvr::US("a"), dvr::US("lines"), 20, 3, false);
        WindowTextInput* const input = window.addTextInput(dvr::US("i"), dvr::US("typed"), dvr::UString());
        WindowPassword* const password = window.addPassword(dvr::US("p"), dvr::US("Password"), dvr::UString());
        // A real value is set so that the empty one in the expected message shows it being
        // withheld, not merely missing.
        password->setValue(dvr::US("secret"));
        WindowSelect* const select = window.addSelect(dvr::US("s"));
        select->setChoices({{dvr::US("1"), dvr::US("One"), true}});
        // Made with content as its parent and then appended to it explicitly, where the other
        // elements come from one add call on the window.
        auto* const multi = new WindowMultiChoice(content, dvr::US("m"));
        content->addChild(multi, WindowElementContainer::Append);
        // The flag is true here, yet the expected option has only id and name; the select above
        // does send its flag, as "disabled".
        multi->setChoices({{dvr::US("c1"), dvr::US("Cam"), true}});
        WindowCheckBox* const box = window.addCheckBox(dvr::US("x"), dvr::US("On"), false);
        WindowButton* const button = window.addButton(dvr::US("b"), dvr::US("Go"));
        // With a url but no text, two messages are expected: the url attribute, then one that
        // names the element and carries no text key.
        WindowLink* const link = window.addLink(dvr::US("/u"), dvr::UString(), false, dvr::US("l"));
        // The bounds are expected as the strings "1" and "9", each in its own message after the
        // label.
        WindowNumber* const number = window.addNumber(dvr::US("n"), dvr::US("Count"), {1, 9});
        WindowProgressBar* const progress = window.addProgressBar(dvr::US("g"), false);
        // The maximum is expected before the value, "10" and then "4", the same order as these
        // calls.
        progress->setMax(10);
        progress->setValue(4);
        WindowGrid* const grid = window.addGrid(dvr::US("d"), false, 100, 100, true);
        WindowSlider* const slider = window.addSlider(dvr::US("r"), dvr::US("Level"), {0, 5});
        struct Case {
            char const* name;
            WindowElement const* element;
            std::function<void(KWindowElementModifiedEvent&)> change;
            // The payloads in sending order with a blank between them; "" means that no message is
            // sent.
            char const* expected;
        } const cases[] = {
            {"disabled wins over the others", button,
             [](KWindowElementModifiedEvent& e) { e.disabledChanged = e.stateChanged = e.hiddenChanged = true; },
             R"({"command":"enableelement","element":"b","window":"w"})"},
            {"state", button, [](KWindowElementModifiedEvent& e) { e.stateChanged = e.busyChanged = true; },
             R"({"command":"setelementstate","element":"b","state":"","window":"w"})"},
            {"busy", button, [](KWindowElementModifiedEvent& e) { e.busyChanged = true; },
             R"({"command":"setelementunbusy","element":"b","window":"w"})"},
            {"hidden", button, [](KWindowElementModifiedEvent& e) { e.hiddenChanged = true; },
             R"({"command":"showelement","element":"b","window":"w"})"},
            {"an empty text is a blank", text, {}, R"({"element":"t","text":" ","window":"w"})"},
            {"text area", area, {}, R"({"element":"a","text":"lines","window":"w"})"},
            {"text input", input, {}, R"({"attr":"value","element":"i","value":"typed","window":"w"})"},
            {"a password never goes back", password, {}, R"({"attr":"value","element":"p","value":"","window":"w"})"},
            {"select", select, {},
             R"({"element":"s","options":[{"disabled":true,"id":"1","name":"One"}],"type":"select","window":"w"})"},
            {"multi-choice", multi, {}, R"({"element":"m","options":[{"id":"c1","name":"Cam"}],"type":"multichoice","window":"w"})"},
            {"unchecked box", box, {}, R"({"attr":"checked","element":"x","value":"","window":"w"})"},
            {"button", button, {}, R"({"attr":"value","element":"b","value":"Go","window":"w"})"},
            {"link without text", link, {},
             R"({"attr":"url","element":"l","value":"/u","window":"w"} {"element":"l","window":"w"})"},
            {"number", number, {},
             R"({"attr":"label","element":"n","value":"Count","window":"w"} {"attr":"min","element":"n","value":"1","window":"w"} {"attr":"max","element":"n","value":"9","window":"w"})"},
            {"progress", progress, {},
             R"({"attr":"max","element":"g","value":"10","window":"w"} {"attr":"value","element":"g","value":"4","window":"w"})"},
            {"grid without rows", grid, {}, R"({"element":"d","rows":null,"type":"grid","window":"w"})"},
            {"content title", content, [](KWindowElementModifiedEvent& e) { e.attribute = dvr::US("title"); },
             R"({"attr":"title","element":"c","value":"Title","window":"w"})"},
            {"content as a whole", content, {}, R"({"element":"c","text":"<html/>","window":"w"})"},
            {"a slider's value is not sent", slider, {}, ""},
        };
        // changeOf takes the element as const and makes a new event each time, so the cases can
        // share elements such as the button without depending on their order.
        for (auto const& test : cases)
            CHECK_CASE_EQUAL(test.name, std::string(test.expected), changeOf(*test.element, test.change));
        // Done after the loop because the table needs the box unchecked. Checked sends the word
        // "checked" and unchecked an empty value, so neither is a boolean.
        box->setIsChecked(true);
        CHECK_EQUAL(R"({"attr":"checked","element":"x","value":"checked","window":"w"})", changeOf(*box));
    }
}
