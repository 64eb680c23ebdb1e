// The window messages byte for byte: the element update in its four forms, window and element
// commands, and element states.
#include "web/ui/web_window_command_message.h"
#include "web/ui/web_window_element_state_message.h"
#include "web/ui/web_window_update_message.h"

#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <functional>
#include <string>

namespace {

// Compares the JSON text of window messages with literal strings, so that a changed key, a null
// turned into an empty list or a lost line feed fails a case. Each row of one table pairs a name
// with a lambda that makes and serialises a message, and with the payload expected from it; a loop
// adds the common envelope and compares. A second loop checks the command names by number. The two
// ids declared here are shared by the cases.
dvr::UString const w = dvr::US("w");
dvr::UString const e = dvr::US("e");

} // namespace

SUITE(WebWindowMessages)
{
    // A message is made only when the loop calls its lambda. The grid case refers to cells and
    // empty by reference, so both are declared before the table and live as long as it does.
    TEST(WindowMessagesAreWrittenByKind)
    {
        WindowGrid::Row cells;
        // Given as name, then ip, but expected as ip, then name: the JSON object is written with
        // its keys sorted, whatever order they were added in.
        cells.values = {{dvr::US("name"), dvr::US("Cam")}, {dvr::US("ip"), dvr::US("10.0.0.1")}};
        cells.error = true;
        // A row with nothing set: its flags are expected as the string "false", not a JSON
        // boolean, and its values as null, not {}.
        WindowGrid::Row const empty;
        struct Case {
            char const* name;
            std::function<std::string()> text;
            // The payload only, without the envelope and line feed that the loop adds.
            char const* message;
        } const cases[] = {
            {"only window and element", [] { return WebWindowUpdateMessage(w, e, {}, {}, {}).toString().getUTF8(); },
             R"({"element":"e","window":"w"})"},
            {"a cleared attribute keeps its value",
             [] { return WebWindowUpdateMessage(w, e, dvr::US("checked"), {}, {}).toString().getUTF8(); },
             R"({"attr":"checked","element":"e","value":"","window":"w"})"},
            {"attribute and text",
             [] { return WebWindowUpdateMessage(w, e, dvr::US("url"), dvr::US("/x"), dvr::US("X")).toString().getUTF8(); },
             R"({"attr":"url","element":"e","text":"X","value":"/x","window":"w"})"},
            {"drop-down",
             [] {
                 // The braces give id, name and disabled; unlike the grid's flags, disabled is
                 // expected as a real boolean.
                 return WebWindowUpdateMessage(w, e, std::vector<WindowSelect::Choice>{{dvr::US(""), dvr::US("Select"), false},
                                                                                        {dvr::US("1"), dvr::US("One"), true}})
                     .toString()
                     .getUTF8();
             },
             R"({"element":"e","options":[{"disabled":false,"id":"","name":"Select"},{"disabled":true,"id":"1","name":"One"}],"type":"select","window":"w"})"},
            {"empty drop-down",
             [] { return WebWindowUpdateMessage(w, e, std::vector<WindowSelect::Choice>{}).toString().getUTF8(); },
             R"({"element":"e","options":null,"type":"select","window":"w"})"},
            {"multi-choice without selection",
             [] {
                 // The third value, true, has no counterpart in the expected option, which holds
                 // id and name alone.
                 return WebWindowUpdateMessage(w, e, std::vector<WindowMultiChoice::Choice>{{dvr::US("c1"), dvr::US("Cam"), true}})
                     .toString()
                     .getUTF8();
             },
             R"({"element":"e","options":[{"id":"c1","name":"Cam"}],"type":"multichoice","window":"w"})"},
            {"grid rows",
             [&] { return WebWindowUpdateMessage(w, e, std::vector<WindowGrid::Row>{cells, empty}).toString().getUTF8(); },
             R"({"element":"e","rows":[{"disabled":"false","error":"true","values":{"ip":"10.0.0.1","name":"Cam"}},{"disabled":"false","error":"false","values":null}],"type":"grid","window":"w"})"},
            {"empty grid",
             [] { return WebWindowUpdateMessage(w, e, std::vector<WindowGrid::Row>{}).toString().getUTF8(); },
             R"({"element":"e","rows":null,"type":"grid","window":"w"})"},
            {"an unknown form is a multi-choice",
             [] {
                 // The cast makes a form with no name of its own. The text "t" is not expected in
                 // the output, and options is null because no choices were given.
                 return WebWindowUpdateMessage(w, e, dvr::US("t"), WebWindowUpdateMessage::UpdateType(9)).toString().getUTF8();
             },
             R"({"element":"e","options":null,"type":"multichoice","window":"w"})"},
            {"close the window",
             [] { return WebWindowCommandMessage(w, WebWindowCommandMessage::Close, {}).toString().getUTF8(); },
             R"({"command":"close","window":"w"})"},
            {"disable an element",
             [] { return WebWindowCommandMessage(w, WebWindowCommandMessage::DisableElement, e).toString().getUTF8(); },
             R"({"command":"disableelement","element":"e","window":"w"})"},
            {"a command outside the table",
             [] { return WebWindowCommandMessage(w, WebWindowCommandMessage::Type(11), {}).toString().getUTF8(); },
             R"({"command":"","window":"w"})"},
            {"state none",
             [] { return WebWindowElementStateMessage(w, {}, WindowElement::StateNone).toString().getUTF8(); },
             R"({"command":"setelementstate","element":"","state":"","window":"w"})"},
            {"state error",
             [] { return WebWindowElementStateMessage(w, e, WindowElement::StateError).toString().getUTF8(); },
             R"({"command":"setelementstate","element":"e","state":"error","window":"w"})"},
        };
        // For the close command the full text is
        // {"message":{"command":"close","window":"w"},"type":"window"} and a line feed, so the
        // terminator is checked too.
        for (auto const& test : cases)
            CHECK_CASE_EQUAL(test.name, "{\"message\":" + std::string(test.message) + ",\"type\":\"window\"}\n",
                             test.text());
        // The position is the command's number: 0 is "close" and 10 is "disableelement". A command
        // inserted in the middle of the enumeration shifts the names after it, and this list must
        // follow.
        char const* const commands[] = {"close",          "hide",           "show",        "setbusy",
                                        "setunbusy",      "setelementbusy", "setelementunbusy", "hideelement",
                                        "showelement",    "enableelement",  "disableelement"};
        // The bound is the last index of the list and must grow with it; 11, the first number past
        // it, is the table's case with an empty command.
        for (int type = 0; type <= 10; ++type)
            CHECK_EQUAL(commands[type],
                        WebWindowCommandMessage::toString(WebWindowCommandMessage::Type(type)).getUTF8());
    }
}
