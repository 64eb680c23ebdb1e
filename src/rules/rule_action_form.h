// The kinds of rule actions and their parameter forms: which kind a console line is, how a line
// reads into named parameters and how the line is built again from them.
#pragma once

#include "text/ustring.h"

#include <cstdint>
#include <map>

// The kind of an action node's launch line; the release line has the same kind. 11 has no kind and
// no name; -1 is the action type of every node that is no action.
enum dvrRuleActionType : std::int32_t {
    DVR_RULE_ACTION_UNDEFINED = 0,
    DVR_RULE_ACTION_DIGITALOUT = 1,
    DVR_RULE_ACTION_ANALOGOUT = 2,
    DVR_RULE_ACTION_DOMEPRESET = 3,
    DVR_RULE_ACTION_COMMAND = 4,
    DVR_RULE_ACTION_NOTIFICATION = 5,
    DVR_RULE_ACTION_SETSETTING = 6,
    DVR_RULE_ACTION_URLTOUCH = 7,
    DVR_RULE_ACTION_BOOKMARK = 8,
    DVR_RULE_ACTION_EMAIL = 9,
    DVR_RULE_ACTION_PUSHTOMONITOR = 10,
    DVR_RULE_ACTION_SERIAL = 12,
    DVR_RULE_ACTION_YRAPAGE = 13,
    DVR_RULE_ACTION_YRAMAPBLINK = 14,
    DVR_RULE_ACTION_YRACAMERABLINK = 15,
    DVR_RULE_ACTION_YRACAMERAHIGHLIGHT = 16,
    DVR_RULE_ACTION_INCREMENTCOUNTER = 17,
    DVR_RULE_ACTION_SETCOUNTER = 18,
    DVR_RULE_ACTION_LAST = 19,
};

// Parameter name to value, as the action editor shows them.
using dvrRuleActionForm = std::map<dvr::UString, dvr::UString>;

// The kind of a launch line: 0 for the empty text and the translated "(nothing)"; otherwise by the
// verb (the text before the first space, compared exactly): "set" is a digital output when its
// third parameter is "DIO_on", "DIO_off" or "DIO_", an analog output when that parameter is "TV" and
// one more character, else a setting change; every verb the table does not name is an internal
// command. Parameters are split as the console splits them (each space ends one).
dvrRuleActionType deriveActionTypeFromCommand(dvr::UString const& line);

// The translated name of the kind; empty for -1, 11 and anything above 18.
dvr::UString actionTypeName(int kind);

// The kinds the editor lists (1 to 10, 12 to 18) with their translated names.
std::map<int, dvr::UString> actionTypeNames();

// Reads a line of the kind into its form: word kinds (1 to 8, 10) by word position (words split at
// runs of spaces), parameter-string kinds (9, 12 to 18) from the whole line (an unreadable line gives
// an empty form). An empty line gives an empty form, except for kind 4, whose form then holds the
// empty command. Kinds 0, 11 and unknown kinds: empty.
dvrRuleActionForm readActionForm(int kind, dvr::UString const& line);

// Builds the line of the kind from the form, filling defaults for what is missing; kinds 0 and 11 and
// unknown kinds build the empty line. Kind 6 asks the rule services whether the setting is an integer.
dvr::UString buildActionLine(int kind, dvrRuleActionForm form);

// Sets the parameter to the default when it is missing or empty.
void unEmptify(dvrRuleActionForm& form, dvr::UString const& name, dvr::UString const& fallback);
// Whether the form has the parameter, empty or not.
bool notEmpty(dvrRuleActionForm const& form, dvr::UString const& name);

// The translated "(nothing)", the value of a node not yet set up.
dvr::UString nothingText();
