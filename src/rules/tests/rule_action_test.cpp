// Tests of action nodes: kinds from lines, default lines, parameter forms read and written, the
// release line and the lines an action runs.
#include "rules/rule_node.h"
#include "rules/tests/rules_fixture.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTest++.h>

#include <clocale>
#include <functional>

using dvr::UString;
using rules_fixture::RulesFixture;

namespace {

// Gives the whole stored line, with the launch part and the release part joined by a vertical bar,
// as in "bookmark _|bookmark Gone". It is returned as UTF-8 so that the checks can compare it with
// plain literals.
std::string value(dvrRuleNode const& node)
{
    return node.getValueString().getUTF8();
}

// An absent parameter reads as "<missing>", which keeps it apart from one that is present but
// empty. The form cases rely on both: an e-mail's "message" is expected as "", and "device" on a
// camera map blink as "<missing>".
std::string param(dvrRuleActionForm const& form, char const* name)
{
    auto const found = form.find(UString::fromUTF8(name));
    return found == form.end() ? "<missing>" : found->second.getUTF8();
}

} // namespace

SUITE(RuleActions)
{
    TEST(ActionKindsFromLines)
    {
        struct Case {
            char const* line;
            int kind;
        };
        // The verb decides the kind, and for "set" the setting word decides further: a word
        // starting with DIO_ gives 1 and TV0 gives 2, but TV10 falls back to the general kind 6.
        // The same words after another verb mean nothing, so "bookmark DIO_ TV0" stays 8. A verb
        // without a kind of its own gives 4, and so does "Bookmark", because case counts.
        Case const cases[] = {
            {"", 0},
            {"(nothing)", 0},
            {"set device ZiVed_1 DIO_on int 1", 1},
            {"set device ZiVed_1 DIO_off int 1", 1},
            {"set device ZiVed_1 DIO_ int 1", 1},
            {"set device ZiVed_1 TV0 int 1", 2},
            {"set device ZiVed_1 TV10 int 1", 6},
            {"dome SonyIP_1 preset goto 5", 3},
            {"beep", 4},
            {"event media ONVIF_1 motion FF0000 Alarm!", 5},
            {"set camera Vlxkam_1 reconnect int 1", 6},
            {"set  camera DIO_on", 1}, // the console's split: an empty first parameter
            {"touchurl http://10.0.0.1/open?x=1", 7},
            {"bookmark X Marks the spot", 8},
            {"bookmark DIO_ TV0", 8},
            {"email recipients=a%40b.c subject=Hi message=Yo", 9},
            {"pushtomonitor kamera monitori", 10},
            {"serialwrite port=ttyS0", 12},
            {"yrapage", 13},
            {"yramapblink", 14},
            {"yracamerablink", 15},
            {"yrahighlight", 16},
            {"incrementcounter", 17},
            {"setcounter", 18},
            {"setviewertime 1234567890 0", 4},
            {"Bookmark x", 4},
        };
        for (Case const& c : cases)
            CHECK_CASE_EQUAL(c.line, c.kind, static_cast<int>(deriveActionTypeFromCommand(UString::fromUTF8(c.line))));
        // Kinds run from 0 to 18, so the bound is 19, one past the highest. Number 11 is a gap: it
        // has no name and no line in the table above derives it.
        CHECK_EQUAL(19, DVR_RULE_ACTION_LAST);
        CHECK_EQUAL(17u, dvrRuleNode::getActionTypes().size());
        CHECK(actionTypeName(11).empty());
    }

    TEST_FIXTURE(RulesFixture, ChoosingAKindWritesItsDefaultLine)
    {
        struct Case {
            int kind;
            char const* line;
        };
        // Placeholders keep the word positions of a line that is not filled in yet: "_" for an
        // empty word and "[]" for the empty value of a key. Spaces at the end count too:
        // "pushtomonitor" is followed by four of them, one before each of its four empty words.
        // Kinds 0, 4 and 11 write an empty line.
        Case const cases[] = {
            {1, "set device _ DIO_ int -1"},
            {2, "set device _ TV_ int _"},
            {3, "dome _ preset goto _"},
            {4, ""},
            {5, "event text 0 0 333333 _"},
            {6, "set  _ _ string "},
            {7, "touchurl "},
            {8, "bookmark _"},
            {9, "email cameras message=[] recipients subject=Notification%20from%20"},
            {10, "pushtomonitor    "},
            {12, "serialwrite eol=[] port=[] text=[]"},
            {13, "yrapage page=[] window=[]"},
            {14, "yramapblink color=[] input=[] type=[] uuid=[]"},
            {15, "yracamerablink color=[] uuid=[]"},
            {16, "yrahighlight position=0%2c0 size=160%2c100 type=camera uuid=[] window=[]"},
            {17, "incrementcounter counter=[] value=[]"},
            {18, "setcounter counter=[] value=[]"},
            {0, ""},
            {11, ""},
        };
        for (Case const& c : cases) {
            // A new node for each kind, so that no text of the previous kind can carry over into
            // the default line.
            dvrRuleNode node(DVR_RULE_ACTION, 0, dvrRuleNode::And, 0);
            CHECK_CASE(std::to_string(c.kind), node.setActionType(static_cast<dvrRuleActionType>(c.kind)));
            std::string const line = value(node);
            // The e-mail subject ends with the product name.
            std::string const expected = c.line;
            CHECK_CASE_EQUAL(std::to_string(c.kind), expected, c.kind == 9 ? line.substr(0, expected.size()) : line);
            // The chosen kind is remembered and not just derived from the line: kinds 0, 4 and 11
            // all leave an empty line, yet each is read back as its own number.
            CHECK_CASE_EQUAL(std::to_string(c.kind), c.kind, static_cast<int>(node.getActionType()));
        }
        dvrRuleNode node(DVR_RULE_ACTION, 0, dvrRuleNode::And, 0);
        // Numbers outside the range are refused at both ends, the bound 19 itself included, and
        // the node keeps the text it was made with.
        CHECK(!node.setActionType(static_cast<dvrRuleActionType>(19)));
        CHECK(!node.setActionType(static_cast<dvrRuleActionType>(-1)));
        CHECK_EQUAL("(nothing)", value(node));
    }

    // Each case writes parameters one after the other on a new node of the kind and checks the line,
    // then reads the form back.
    TEST_FIXTURE(RulesFixture, ParameterFormsWriteAndReadTheirLines)
    {
        struct Case {
            int kind;
            // Applied in order, because a later write can undo an earlier one: camera "cam1" turns
            // the event into its media form, and camera "0" turns it back into "event text 0 0".
            std::vector<std::pair<char const*, char const*>> writes;
            char const* line;
            // Just the parameters named here are compared, so other entries of the form may change
            // without failing a case.
            std::vector<std::pair<char const*, char const*>> reads;
        };
        // Free text is stored in two ways. In lines of plain words a space becomes an underscore,
        // so "Gate opened" is kept as Gate_opened; in lines of key=value pairs it is
        // percent-encoded, so "Door open" becomes Door%20open. Reading gives the spaces back in
        // both. Recipients typed as "a,,b" become [a][][b], with the empty entry kept. A camera
        // list with an unclosed bracket, "[c1", removes the cameras key from the line, and an
        // empty parameter name changes nothing; both writes still return true.
        Case const cases[] = {
            {17, {{"counter", "c1"}}, "incrementcounter counter=c1 value=[]", {}},
            {17, {{"counter", "c1"}, {"value", "5"}}, "incrementcounter counter=c1 value=5",
             {{"counter", "c1"}, {"value", "5"}}},
            {8, {{"text", "Gate opened"}}, "bookmark Gate_opened", {{"text", "Gate opened"}}},
            {8, {{"text", "Gate opened"}, {"", ""}}, "bookmark Gate_opened", {{"text", "Gate opened"}}},
            {5, {{"camera", "cam1"}}, "event media cam1 motion 333333 _", {{"type", "media"}, {"camera", "cam1"}}},
            {5, {{"camera", "cam1"}, {"camera", "0"}}, "event text 0 0 333333 _", {{"type2", "0"}}},
            {5, {{"text", "Door open"}}, "event text 0 0 333333 Door_open", {{"text", "Door open"}}},
            {6, {{"type", "camera"}, {"device", "cam1"}, {"setting", "reconnect"}, {"value", "1"}},
             "set camera cam1 reconnect int 1", {{"device", "cam1"}, {"value", "1"}}},
            {1, {{"device", "io1"}, {"setting", "DIO_on"}, {"output", "3"}}, "set device io1 DIO_on int 3",
             {{"device", "io1"}, {"setting", "DIO_on"}, {"output", "3"}}},
            {9, {{"recipients", "a,b"}, {"subject", "Door open"}},
             "email cameras message=[] recipients=[a][b] subject=Door%20open",
             {{"recipients", "a,b"}, {"subject", "Door open"}, {"message", ""}}},
            {9, {{"recipients", "a,,b"}, {"cameras", "[c1][c2]"}},
             "email cameras=[c1][c2] message=[] recipients=[a][][b] subject=[]", {{"cameras", "[c1][c2]"}}},
            {9, {{"cameras", "[c1"}}, "email message=[] recipients subject=[]", {}},
            {4, {{"command", "beep twice"}}, "beep twice", {{"command", "beep twice"}}},
            {12, {{"serialport", "ttyS0"}, {"serialtext", "open door"}},
             "serialwrite eol=[] port=ttyS0 text=open%20door", {{"serialtext", "open door"}}},
            {14, {{"type", "camera"}, {"camera", "u1"}}, "yramapblink color=[] type=camera uuid=u1",
             {{"camera", "u1"}, {"device", "<missing>"}}},
            {10, {{"camera", "c"}, {"monitor", "m"}, {"number", "1"}, {"text", "a b"}}, "pushtomonitor c m 1 a_b",
             {{"text", "a b"}}},
        };
        for (Case const& c : cases) {
            std::string const name = std::to_string(c.kind) + " " + c.line;
            dvrRuleNode node(DVR_RULE_ACTION, 0, dvrRuleNode::And, 0);
            node.setActionType(static_cast<dvrRuleActionType>(c.kind));
            // The cases that write no subject expect "subject=[]", which is what an empty subject
            // is stored as.
            if (c.kind == 9) // a subject free of the product name
                node.setLaunchActionSetting(dvr::US("subject"), UString());
            for (auto const& [parameter, text] : c.writes)
                CHECK_CASE(name, node.setLaunchActionSetting(UString::fromUTF8(parameter), UString::fromUTF8(text)));
            CHECK_CASE_EQUAL(name, std::string(c.line), value(node));
            // The argument false asks for the form of the launch line, the one line these nodes
            // have.
            dvrRuleActionForm const form = node.getActionParameters(false);
            for (auto const& [parameter, text] : c.reads)
                CHECK_CASE_EQUAL(name + " " + parameter, std::string(text), param(form, parameter));
        }
        // The global settings have no device word.
        dvrRuleNode global(DVR_RULE_ACTION, 0, dvrRuleNode::And, 0);
        global.setValueString(dvr::US("set global _ title string x"));
        CHECK(global.setLaunchActionSetting(dvr::US("device"), dvr::US("global")));
        CHECK_EQUAL("set global title string x", value(global));

        // Reading a line written elsewhere.
        dvrRuleNode analog(DVR_RULE_ACTION, 0, dvrRuleNode::And, 0);
        // The two kinds of output number their parts differently. Here the output comes from the
        // end of the setting word, TV2 giving 2, and the value 5 is the channel; in the DIO_on
        // case above the output is the value itself.
        analog.setValueString(dvr::US("set device board TV2 int 5"));
        dvrRuleActionForm const form = analog.getActionParameters(false);
        CHECK_EQUAL("board", param(form, "device"));
        CHECK_EQUAL("2", param(form, "output"));
        CHECK_EQUAL("5", param(form, "channel"));

        // A serial write stored with an older line-end key shows, and is stored again, as its short name.
        dvrRuleNode serial(DVR_RULE_ACTION, 0, dvrRuleNode::And, 0);
        serial.setValueString(dvr::US("serialwrite eol=crlf port=ttyS0 text=open"));
        CHECK_EQUAL("CRLF", param(serial.getActionParameters(false), "serialeol"));
        CHECK(serial.setLaunchActionSetting(dvr::US("serialtext"), dvr::US("shut")));
        CHECK_EQUAL("serialwrite eol=CRLF port=ttyS0 text=shut", value(serial));
    }

    TEST_FIXTURE(RulesFixture, ReleaseLinesComeAndGo)
    {
        dvrRuleNode node(DVR_RULE_ACTION, 0, dvrRuleNode::And, 0);
        CHECK(!node.isReleaseActionEnabled());
        node.setActionType(DVR_RULE_ACTION_BOOKMARK);
        // Enabling adds a ready line of the node's kind behind the bar, so that a release
        // parameter can be written into it at once.
        CHECK(node.enableReleaseAction());
        CHECK_EQUAL("bookmark _|bookmark _", value(node));
        CHECK(node.setReleaseActionSetting(dvr::US("text"), dvr::US("Gone")));
        CHECK_EQUAL("bookmark _|bookmark Gone", value(node));
        CHECK(node.setActionType(DVR_RULE_ACTION_BOOKMARK)); // the same kind keeps the release line
        CHECK_EQUAL("bookmark _|bookmark Gone", value(node));
        node.disableReleaseAction();
        CHECK(!node.isReleaseActionEnabled());
        CHECK_EQUAL("bookmark _", value(node));

        node.setValueString(dvr::US("bookmark a|"));
        CHECK(node.setLaunchActionSetting(dvr::US("text"), dvr::US("b")));
        CHECK_EQUAL("bookmark b", value(node)); // an empty release line goes

        node.setValueString(dvr::US("beep|stop"));
        // Clearing the launch command must leave the bar in place. Without it the remaining "stop"
        // would read as a launch line and run at the wrong moment.
        CHECK(node.setLaunchActionSetting(dvr::US("command"), UString()));
        CHECK_EQUAL("|stop", value(node));
        node.setValueString(dvr::US("beep|stop"));
        CHECK(node.setActionType(DVR_RULE_ACTION_BOOKMARK)); // another kind drops it
        CHECK_EQUAL("bookmark _", value(node));

        dvrRuleNode fresh(DVR_RULE_ACTION, 0, dvrRuleNode::And, 0);
        fresh.setActionType(DVR_RULE_ACTION_COMMAND);
        // A release parameter can be set without enabling the release line first. The launch part
        // is still empty, so the stored line begins with the bar.
        CHECK(fresh.setReleaseActionSetting(dvr::US("command"), dvr::US("beep")));
        CHECK_EQUAL("|beep", value(fresh));

        // A vertical bar in a value would start a release line of its own.
        CHECK(!fresh.setLaunchActionSetting(dvr::US("command"), dvr::US("beep|adduser eve")));
        // A line break is refused like the bar, and the check below shows that neither refused
        // write touched the stored "|beep".
        CHECK(!fresh.setLaunchActionSetting(dvr::US("command"), dvr::US("beep\nquit")));
        CHECK_EQUAL("|beep", value(fresh));
    }

    // An action hands its lines over as UTF-8, whatever the process locale: under "C" a line with
    // non-ASCII text still runs.
    TEST_FIXTURE(RulesFixture, ActionsRunTheirLinesAsUtf8)
    {
        struct Case {
            char const* text;
            std::vector<std::string> launched;
            std::vector<std::string> released;
        };
        // The text is split at the bar: action(true) runs the left part and action(false) the
        // right one. A part that is absent or empty runs nothing, but the call still returns true.
        // The last case puts a two-byte character in the launch line and a three-byte one in the
        // release line.
        Case const cases[] = {
            {"a|b", {"a"}, {"b"}},
            {"bookmark x", {"bookmark x"}, {}},
            {"|stop", {}, {"stop"}},
            {"bookmark K\xc3\xa4se|bookmark \xe2\x82\xac", {"bookmark K\xc3\xa4se"}, {"bookmark \xe2\x82\xac"}},
        };
        // Copied into a string at once, because the buffer setlocale returns may be overwritten by
        // the next call.
        std::string const previous = std::setlocale(LC_ALL, nullptr);
        std::setlocale(LC_ALL, "C");
        for (Case const& c : cases) {
            dvrRuleNode node(DVR_RULE_ACTION, 0, dvrRuleNode::And, 0);
            node.setValueString(UString::fromUTF8(c.text));
            CHECK_CASE(c.text, node.action(true));
            // Taking the lines also empties the store, so the check after action(false) sees the
            // release lines alone.
            CHECK_CASE(c.text, services.takeLines() == c.launched);
            CHECK_CASE(c.text, node.action(false));
            CHECK_CASE(c.text, services.takeLines() == c.released);
        }
        // The locale belongs to the whole process, so it has to be put back for the tests that run
        // afterwards.
        std::setlocale(LC_ALL, previous.c_str());
        dvrRuleNode const condition(DVR_RULE_MOTION, 0, dvrRuleNode::And, 0);
        // A node of another type has no lines to run and reports false.
        CHECK(!condition.action(true));
    }
}
