// Action kinds from lines, parameter forms from lines and lines from parameter forms.
#include "rules/rule_action_form.h"

#include "basics/url_encoding.h"
#include "rules/rule_services.h"
#include "serial/serial_port_task.h"
#include "tools/brand.h"
#include "tools/serializable_parameters.h"

#include <wx/intl.h>
#include <wx/string.h>

#include <algorithm>
#include <string>
#include <vector>

using dvr::UString;

namespace {

// Turns a console line into a form of named parameters and back again. The kind comes first, from
// deriveActionTypeFromCommand or from the caller, because a form does not carry it. Both
// directions then split by family: readWords and buildWordKind handle lines made of words at fixed
// positions, while readParameters and buildParameterKind handle a verb followed by serialized
// parameters. Each reader must stay in step with its builder, since an edit reads the old line,
// changes one entry and builds the line anew. Nothing is kept between calls.
UString translated(char const* text)
{
    return UString::fromWX(wxGetTranslation(text));
}

// The words of a line: split at spaces, runs of spaces counting as one.
std::vector<std::string> wordsOf(std::string const& line)
{
    std::vector<std::string> words;
    std::size_t position = 0;
    while (position < line.size()) {
        std::size_t const start = line.find_first_not_of(' ', position);
        if (start == std::string::npos)
            break;
        // find gives npos when the last word has no space after it, and the minimum turns that
        // into the end of the line. In "dome 7" the second word starts at 5 and ends at 6.
        std::size_t const end = std::min(line.find(' ', start), line.size());
        words.push_back(line.substr(start, end - start));
        position = end;
    }
    return words;
}

// A line that is too short gives empty text instead of an error, so every name that readWords
// handles for a kind gets an entry. Such an entry counts as present for notEmpty but is still
// filled by unEmptify.
UString word(std::vector<std::string> const& words, std::size_t index)
{
    return index < words.size() ? UString::fromUTF8(words[index]) : UString();
}

std::string replaced(std::string text, char from, char to)
{
    std::replace(text.begin(), text.end(), from, to);
    return text;
}

// Undoes the joining that buildWordKind does to keep a text one word. An underscore that was in
// the text from the start comes back as a space too: "gate_2 open" is written as "gate_2_open" and
// read as "gate 2 open".
UString withSpaces(UString const& text)
{
    return UString::fromUTF8(replaced(text.getUTF8(), '_', ' '));
}

UString single(dvr::SerializableParameters const& parameters, char const* key)
{
    auto const value = parameters.try_find_single_value(UString::fromASCII(key));
    return value ? *value : UString();
}

// Looks the name up without inserting it, so reading leaves the form unchanged and a missing
// parameter reads the same as an empty one.
UString get(dvrRuleActionForm const& form, char const* name)
{
    auto const found = form.find(UString::fromASCII(name));
    return found == form.end() ? UString() : found->second;
}

// Word 0 is the verb, and the fixed words of a line are skipped. In "set device 12 DIO_on int 3"
// the device is word 2, the setting word 3 and the output word 5, while "device" and "int" are not
// kept. These positions must match the order in which buildWordKind writes the words.
void readWords(int kind, std::vector<std::string> const& w, dvrRuleActionForm& form)
{
    switch (kind) {
    case DVR_RULE_ACTION_DIGITALOUT:
        form[dvr::US("device")] = word(w, 2);
        form[dvr::US("setting")] = word(w, 3);
        form[dvr::US("output")] = word(w, 5);
        break;
    case DVR_RULE_ACTION_ANALOGOUT: {
        std::string const output = word(w, 3).getUTF8();
        // The output is what follows the first "V": "TV2" gives "2". A word without a "V" gives an
        // empty output, which the builder later replaces with "_".
        std::size_t const v = output.find('V');
        form[dvr::US("device")] = word(w, 2);
        form[dvr::US("output")] = UString::fromUTF8(v == std::string::npos ? std::string() : output.substr(v + 1));
        form[dvr::US("channel")] = word(w, 5);
        break;
    }
    case DVR_RULE_ACTION_DOMEPRESET:
        form[dvr::US("camera")] = word(w, 1);
        form[dvr::US("preset")] = word(w, 4);
        break;
    case DVR_RULE_ACTION_NOTIFICATION:
        form[dvr::US("type")] = word(w, 1);
        form[dvr::US("camera")] = word(w, 2);
        form[dvr::US("type2")] = word(w, 3);
        form[dvr::US("color")] = word(w, 4);
        form[dvr::US("text")] = withSpaces(word(w, 5));
        form[dvr::US("data")] = word(w, 6);
        break;
    case DVR_RULE_ACTION_SETSETTING:
        form[dvr::US("type")] = word(w, 1);
        form[dvr::US("device")] = word(w, 2);
        form[dvr::US("setting")] = word(w, 3);
        form[dvr::US("value")] = word(w, 5);
        break;
    case DVR_RULE_ACTION_URLTOUCH:
        form[dvr::US("text")] = word(w, 1);
        break;
    case DVR_RULE_ACTION_BOOKMARK:
        form[dvr::US("text")] = withSpaces(word(w, 1));
        break;
    case DVR_RULE_ACTION_PUSHTOMONITOR:
        form[dvr::US("camera")] = word(w, 1);
        form[dvr::US("monitor")] = word(w, 2);
        form[dvr::US("number")] = word(w, 3);
        form[dvr::US("text")] = withSpaces(word(w, 4));
        break;
    default:
        break;
    }
}

// Form names differ from the keys in the line where one key serves several meanings: "uuid"
// becomes "camera" or "device", and "port" becomes "serialport". buildParameterKind makes the
// reverse mapping, so a name changed here must change there as well.
void readParameters(int kind, dvr::SerializableParameters const& p, dvrRuleActionForm& form)
{
    switch (kind) {
    case DVR_RULE_ACTION_EMAIL: {
        // Recipients become one text joined by commas, which buildEmail splits again. Without the
        // key the form gets no entry, and the builder reads that as an empty list.
        if (auto const recipients = p.try_find(dvr::US("recipients"))) {
            std::string joined;
            for (std::size_t i = 0; i < recipients->size(); ++i)
                joined += (i > 0 ? "," : "") + (*recipients)[i].getUTF8();
            form[dvr::US("recipients")] = UString::fromUTF8(joined);
        }
        form[dvr::US("subject")] = single(p, "subject");
        form[dvr::US("message")] = single(p, "message");
        auto const cameras = p.try_find(dvr::US("cameras"));
        // The camera list stays in its serialized form as one opaque text; buildEmail deserializes
        // it again.
        form[dvr::US("cameras")] = cameras ? UString::fromUTF8(cameras->serialize()) : UString();
        break;
    }
    case DVR_RULE_ACTION_SERIAL:
        form[dvr::US("serialport")] = single(p, "port");
        form[dvr::US("serialtext")] = single(p, "text");
        // The stored value goes through SerialPortTask first, so a line rebuilt from this form
        // carries the key returned here and not the text that was read.
        form[dvr::US("serialeol")] = SerialPortTask::currentLineEndKey(single(p, "eol"));
        break;
    case DVR_RULE_ACTION_YRAPAGE:
        form[dvr::US("window")] = single(p, "window");
        form[dvr::US("page")] = single(p, "page");
        break;
    case DVR_RULE_ACTION_YRAMAPBLINK:
        form[dvr::US("type")] = single(p, "type");
        // The type decides what "uuid" names: a camera, or a device that also has an input. The
        // builder branches on the same comparison.
        if (single(p, "type") == dvr::US("camera")) {
            form[dvr::US("camera")] = single(p, "uuid");
        } else {
            form[dvr::US("device")] = single(p, "uuid");
            form[dvr::US("input")] = single(p, "input");
        }
        form[dvr::US("color")] = single(p, "color");
        break;
    case DVR_RULE_ACTION_YRACAMERABLINK:
        form[dvr::US("camera")] = single(p, "uuid");
        form[dvr::US("color")] = single(p, "color");
        break;
    case DVR_RULE_ACTION_YRACAMERAHIGHLIGHT:
        form[dvr::US("window")] = single(p, "window");
        form[dvr::US("camera")] = single(p, "uuid");
        break;
    case DVR_RULE_ACTION_INCREMENTCOUNTER:
    case DVR_RULE_ACTION_SETCOUNTER:
        form[dvr::US("counter")] = single(p, "counter");
        form[dvr::US("value")] = single(p, "value");
        break;
    default:
        break;
    }
}

// The range test relies on the enum values 12 to 18 being contiguous and all of this family. A
// kind added to it needs a case in both readParameters and buildParameterKind, or it reads as an
// empty form and builds an empty line.
bool isParameterStringKind(int kind)
{
    return kind == DVR_RULE_ACTION_EMAIL || (kind >= DVR_RULE_ACTION_SERIAL && kind <= DVR_RULE_ACTION_SETCOUNTER);
}

// One key with exactly the form's value of that parameter (empty text when missing).
void putOne(dvr::SerializableParameters& p, char const* key, dvrRuleActionForm const& form, char const* name)
{
    p[UString::fromASCII(key)] = dvr::SerializableStringVector(std::vector<UString>{get(form, name)});
}

std::string parameterLine(char const* verb, dvr::SerializableParameters const& p)
{
    return std::string(verb) + " " + p.serialize();
}

std::string buildEmail(dvrRuleActionForm const& form)
{
    dvr::SerializableParameters p;
    dvr::SerializableStringVector recipients;
    std::string const list = get(form, "recipients").getUTF8();
    // Splitting an empty text would give one empty recipient, so an empty list skips the loop and
    // stays empty.
    if (!list.empty()) {
        std::size_t start = 0;
        for (;;) {
            std::size_t const comma = list.find(',', start);
            // For the last recipient comma is npos, and the huge length that results is cut to the
            // end of the text by substr. With "x,yz" the first pass takes 1 character from 0, the
            // second everything from 2. A trailing comma adds an empty recipient.
            recipients.push_back(UString::fromUTF8(list.substr(start, comma - start)));
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
    }
    p[dvr::US("recipients")] = recipients;
    putOne(p, "subject", form, "subject");
    putOne(p, "message", form, "message");
    dvr::SerializableStringVector cameras;
    // The key is written only when the form's text can be read as a list; otherwise the line has
    // no "cameras" at all, which reads back as empty text.
    if (cameras.deserialize(get(form, "cameras").getUTF8()))
        p[dvr::US("cameras")] = cameras;
    return parameterLine("email", p);
}

std::string buildParameterKind(int kind, dvrRuleActionForm const& form)
{
    dvr::SerializableParameters p;
    switch (kind) {
    case DVR_RULE_ACTION_EMAIL:
        return buildEmail(form);
    case DVR_RULE_ACTION_SERIAL:
        putOne(p, "port", form, "serialport");
        putOne(p, "text", form, "serialtext");
        putOne(p, "eol", form, "serialeol");
        return parameterLine("serialwrite", p);
    case DVR_RULE_ACTION_YRAPAGE:
        putOne(p, "window", form, "window");
        putOne(p, "page", form, "page");
        return parameterLine("yrapage", p);
    case DVR_RULE_ACTION_YRAMAPBLINK:
        putOne(p, "type", form, "type");
        if (get(form, "type") == dvr::US("camera")) {
            putOne(p, "uuid", form, "camera");
        } else {
            putOne(p, "uuid", form, "device");
            putOne(p, "input", form, "input");
        }
        putOne(p, "color", form, "color");
        return parameterLine("yramapblink", p);
    case DVR_RULE_ACTION_YRACAMERABLINK:
        putOne(p, "uuid", form, "camera");
        putOne(p, "color", form, "color");
        return parameterLine("yracamerablink", p);
    case DVR_RULE_ACTION_YRACAMERAHIGHLIGHT:
        putOne(p, "uuid", form, "camera");
        putOne(p, "window", form, "window");
        // Type, position and size are constants that do not come from the form, and readParameters
        // does not read them. Rebuilding a line that had other values therefore puts these in
        // their place.
        p[dvr::US("type")] = dvr::SerializableStringVector(dvr::US("camera"));
        p[dvr::US("position")] = dvr::SerializableStringVector(dvr::US("0,0"));
        p[dvr::US("size")] = dvr::SerializableStringVector(dvr::US("160,100"));
        return parameterLine("yrahighlight", p);
    case DVR_RULE_ACTION_INCREMENTCOUNTER:
    case DVR_RULE_ACTION_SETCOUNTER:
        putOne(p, "counter", form, "counter");
        putOne(p, "value", form, "value");
        return parameterLine(kind == DVR_RULE_ACTION_SETCOUNTER ? "setcounter" : "incrementcounter", p);
    default:
        return std::string();
    }
}

// Writes defaults into the form before joining the words, which is why the form is not const;
// buildActionLine works on its own copy. The "_" placeholders hold positions: with an empty
// camera, "dome  preset goto 3" would split into four words and the preset, expected at index 4,
// would be lost, whereas "dome _ preset goto 3" keeps it there.
std::string buildWordKind(int kind, dvrRuleActionForm& form)
{
    auto const g = [&form](char const* name) { return get(form, name).getUTF8(); };
    switch (kind) {
    case DVR_RULE_ACTION_DIGITALOUT:
        unEmptify(form, dvr::US("device"), dvr::US("_"));
        unEmptify(form, dvr::US("output"), dvr::US("-1"));
        // Only a missing setting gets the default, as notEmpty tests presence and not content. An
        // empty form builds "set device _ DIO_ int -1", which deriveActionTypeFromCommand still
        // takes for a digital output.
        if (!notEmpty(form, dvr::US("setting")))
            form[dvr::US("setting")] = dvr::US("DIO_");
        return "set device " + g("device") + " " + g("setting") + " int " + g("output");
    case DVR_RULE_ACTION_ANALOGOUT:
        for (char const* name : {"device", "output", "channel"})
            unEmptify(form, UString::fromASCII(name), dvr::US("_"));
        // The kind survives a later derivation only while the output is one character: "TV" and
        // that character must make exactly three. The "_" default meets this as "TV_".
        return "set device " + g("device") + " TV" + g("output") + " int " + g("channel");
    case DVR_RULE_ACTION_DOMEPRESET:
        unEmptify(form, dvr::US("camera"), dvr::US("_"));
        unEmptify(form, dvr::US("preset"), dvr::US("_"));
        return "dome " + g("camera") + " preset goto " + g("preset");
    case DVR_RULE_ACTION_COMMAND:
        return g("command");
    case DVR_RULE_ACTION_NOTIFICATION: {
        std::string const camera = g("camera");
        // The camera alone decides between the two event shapes, and whatever types the form held
        // are overwritten. Camera "5" with the text "door open" and no color gives "event media 5
        // motion 333333 door_open"; without a camera the line starts "event text 0 0".
        bool const media = !camera.empty() && camera != "0";
        form[dvr::US("type")] = media ? dvr::US("media") : dvr::US("text");
        form[dvr::US("type2")] = media ? dvr::US("motion") : dvr::US("0");
        unEmptify(form, dvr::US("camera"), dvr::US("0"));
        unEmptify(form, dvr::US("text"), dvr::US("_"));
        if (!notEmpty(form, dvr::US("color")))
            form[dvr::US("color")] = dvr::US("333333");
        return "event " + g("type") + " " + g("camera") + " " + g("type2") + " " + g("color") + " " +
               replaced(g("text"), ' ', '_');
    }
    case DVR_RULE_ACTION_SETSETTING: {
        unEmptify(form, dvr::US("device"), dvr::US("_"));
        unEmptify(form, dvr::US("setting"), dvr::US("_"));
        // Asked after the defaults are in place, so the services are given the same device and
        // setting names that the line will carry. The answer picks the type word written before
        // the value.
        bool const integer = dvr::ruleServices().isIntegerSetting(get(form, "type"), get(form, "device"),
                                                                   get(form, "setting"));
        std::string line = "set " + g("type") + " ";
        if (g("device") != "global")
            line += g("device") + " ";
        return line + g("setting") + " " + (integer ? "int" : "string") + " " + g("value");
    }
    case DVR_RULE_ACTION_URLTOUCH:
        return "touchurl " + g("text");
    case DVR_RULE_ACTION_BOOKMARK:
        unEmptify(form, dvr::US("text"), dvr::US("_"));
        // Read back with "_" turned into spaces; written with spaces turned into "_", so a rebuild of
        // a read line keeps the text one word.
        return "bookmark " + replaced(g("text"), ' ', '_');
    case DVR_RULE_ACTION_PUSHTOMONITOR:
        return "pushtomonitor " + g("camera") + " " + g("monitor") + " " + g("number") + " " +
               replaced(g("text"), ' ', '_');
    default:
        return std::string();
    }
}

} // namespace

// Looked up at each call and not cached, so it follows the translations wx has loaded at that
// moment. Callers compare stored values with it as plain text.
UString nothingText()
{
    return translated("(nothing)");
}

dvrRuleActionType deriveActionTypeFromCommand(UString const& line)
{
    if (line.empty() || line == nothingText())
        return DVR_RULE_ACTION_UNDEFINED;
    std::string const& text = line.getUTF8();
    // Split as the console does: each space ends a parameter, so a run of spaces gives empty ones.
    std::vector<std::string> parts;
    std::size_t start = 0;
    // Four parts are enough for the verb and its third parameter. The loop adds at least one part,
    // so parts[0] exists. "set device 7 TV2 int 4" has "TV2" as its third parameter and is an
    // analog output; with two spaces before the 7 the third parameter is "7" and the line counts
    // as a setting change.
    while (parts.size() < 4) {
        std::size_t const space = text.find(' ', start);
        parts.push_back(text.substr(start, space == std::string::npos ? std::string::npos : space - start));
        if (space == std::string::npos)
            break;
        start = space + 1;
    }
    std::string const& verb = parts[0];
    struct Verb {
        char const* word;
        dvrRuleActionType kind;
    };
    // These verbs must be the ones the builders write, or a built line would derive to another
    // kind. "set" is handled apart because its kind depends on a parameter.
    static constexpr Verb verbs[] = {
        {"dome", DVR_RULE_ACTION_DOMEPRESET},
        {"event", DVR_RULE_ACTION_NOTIFICATION},
        {"bookmark", DVR_RULE_ACTION_BOOKMARK},
        {"touchurl", DVR_RULE_ACTION_URLTOUCH},
        {"email", DVR_RULE_ACTION_EMAIL},
        {"pushtomonitor", DVR_RULE_ACTION_PUSHTOMONITOR},
        {"serialwrite", DVR_RULE_ACTION_SERIAL},
        {"yrapage", DVR_RULE_ACTION_YRAPAGE},
        {"yramapblink", DVR_RULE_ACTION_YRAMAPBLINK},
        {"yracamerablink", DVR_RULE_ACTION_YRACAMERABLINK},
        {"yrahighlight", DVR_RULE_ACTION_YRACAMERAHIGHLIGHT},
        {"incrementcounter", DVR_RULE_ACTION_INCREMENTCOUNTER},
        {"setcounter", DVR_RULE_ACTION_SETCOUNTER},
    };
    if (verb == "set") {
        std::string const third = parts.size() > 3 ? parts[3] : std::string();
        if (third == "DIO_on" || third == "DIO_off" || third == "DIO_")
            return DVR_RULE_ACTION_DIGITALOUT;
        if (third.size() == 3 && third.compare(0, 2, "TV") == 0)
            return DVR_RULE_ACTION_ANALOGOUT;
        return DVR_RULE_ACTION_SETSETTING;
    }
    for (Verb const& entry : verbs)
        if (verb == entry.word)
            return entry.kind;
    return DVR_RULE_ACTION_COMMAND;
}

UString actionTypeName(int kind)
{
    // Indexed by kind, so the order must follow the enum, and the null entry keeps the place of
    // 11. Inserting a name anywhere else shifts every name after it.
    static constexpr char const* names[DVR_RULE_ACTION_LAST] = {
        "Undefined",
        "Control a digital output",
        "Switch analog video output",
        "Call PTZ preset",
        "Internal command",
        "Notification/Alarm",
        "Change a setting",
        "Send an HTTP URL request",
        "Place a bookmark",
        "Send an email",
        "Push camera to camera changer",
        nullptr,
        "Write to serial port",
        "Change tab",
        "Blink device on map",
        "Blink camera",
        "Peek camera",
        "Increment counter",
        "Set counter value",
    };
    if (kind < 0 || kind >= DVR_RULE_ACTION_LAST || names[kind] == nullptr)
        return UString();
    return translated(names[kind]);
}

std::map<int, UString> actionTypeNames()
{
    std::map<int, UString> kinds;
    for (int kind = 1; kind < DVR_RULE_ACTION_LAST; ++kind)
        if (kind != 11)
            kinds.emplace(kind, actionTypeName(kind));
    return kinds;
}

dvrRuleActionForm readActionForm(int kind, UString const& line)
{
    dvrRuleActionForm form;
    if (kind == DVR_RULE_ACTION_COMMAND) {
        // A command is taken whole and not split into words, so the spacing inside it survives an
        // edit.
        form[dvr::US("command")] = line == nothingText() ? UString() : line;
        return form;
    }
    if (line.empty())
        return form;
    if (isParameterStringKind(kind)) {
        dvr::SerializableParameters parameters;
        if (parameters.deserialize(line.getUTF8()))
            readParameters(kind, parameters, form);
        return form;
    }
    readWords(kind, wordsOf(line.getUTF8()), form);
    return form;
}

UString buildActionLine(int kind, dvrRuleActionForm form)
{
    if (isParameterStringKind(kind))
        return UString::fromUTF8(buildParameterKind(kind, form));
    return UString::fromUTF8(buildWordKind(kind, form));
}

void unEmptify(dvrRuleActionForm& form, UString const& name, UString const& fallback)
{
    auto const found = form.find(name);
    if (found == form.end() || found->second.empty())
        form[name] = fallback;
}

bool notEmpty(dvrRuleActionForm const& form, UString const& name)
{
    return form.find(name) != form.end();
}
