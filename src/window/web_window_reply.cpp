// Reading the browser's window replies and camera panel replies.
#include "window/web_window_reply.h"

#include <json/json.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <sstream>

namespace {

// jsoncpp's text form of a member; throws Json::LogicError for arrays and objects.
dvr::UString textOf(Json::Value const& value)
{
    if (value.isArray() || value.isObject())
        throw Json::LogicError("a text was expected");
    return dvr::UString::fromUTF8(value.asString());
}

// A missing member falls back to the empty string and a null member reads as empty too, so callers
// cannot tell the two apart. A value that is neither null nor an object makes get throw
// Json::LogicError, which create and parse turn into no reply.
dvr::UString memberText(Json::Value const& object, char const* key)
{
    if (object.isNull())
        return {};
    return textOf(object.get(key, Json::Value("")));
}

WebWindowReply::ControlType controlTypeOf(dvr::UString const& text)
{
    static char const* const names[] = {"submit", "click", "change", "closed", "custom"};
    // The names stand in the order of the enumerators from Submit on, so the index plus one is the
    // value: "change" at index 2 gives Change, 3. A new kind needs its name at the matching place
    // and a higher loop bound.
    for (int i = 0; i < 5; ++i)
        if (text == names[i])
            return static_cast<WebWindowReply::ControlType>(i + 1);
    return WebWindowReply::Other;
}

// The text read as C's strtol reads it in base 10, within 32 bits.
std::int32_t areaIdOf(Json::Value const& value)
{
    std::string const text = textOf(value).getUTF8();
    errno = 0;
    long const parsed = std::strtol(text.c_str(), nullptr, 10);
    // Where long has 64 bits, "3000000000" parses in full and is cut here to 2147483647; where it
    // has 32, strtol has already stopped at the limit.
    if (parsed > INT_MAX)
        return INT_MAX;
    if (parsed < INT_MIN)
        return INT_MIN;
    return static_cast<std::int32_t>(parsed);
}

analytics::ROI roiFromJson(Json::Value const& object)
{
    analytics::ROI area(areaIdOf(object.get("id", Json::Value(""))));
    area.setType(memberText(object, "type") != "closed" ? analytics::RoiType::Line : analytics::RoiType::Closed);
    area.setTitle(memberText(object, "title"));
    // A missing member reads as null, which is no array, so the area comes back with its id, type
    // and title but no points.
    Json::Value const& points = object["points"];
    if (!points.isArray())
        return area;
    // The region keeps its points as text; they go in through that text, in the C locale.
    std::ostringstream text;
    // A global locale with a decimal comma would write 0.5 as "0,5", which could not be told from
    // two numbers in the comma-separated list.
    text.imbue(std::locale::classic());
    // Nine significant digits are enough for a float to survive the way through text unchanged.
    text.precision(9);
    // Counts the accepted pairs only, so skipped entries do not use up the limit.
    std::size_t taken = 0;
    for (Json::Value const& point : points) {
        if (taken == WebCameraPanelReply::maxPoints)
            break;
        if (!point.isArray() || point.size() != 2)
            continue;
        // A null coordinate reads as 0, but a text or a nested array throws, and then the whole
        // reply is refused, not just this point.
        float const x = point[0].asFloat();
        float const y = point[1].asFloat();
        // The pairs are flattened into one list: [[0.5,0.25],[1,1]] becomes "0.5,0.25,1,1".
        text << (taken == 0 ? "" : ",") << x << "," << y;
        ++taken;
    }
    area.readPointsFromString(dvr::UString::fromUTF8(text.str()));
    return area;
}

} // namespace

WebWindowReply* WebWindowReply::create(Json::Value const& message)
{
    // Without this test a JSON null would pass as a reply of kind Other with every text empty,
    // since memberText accepts null.
    if (!message.isObject())
        return nullptr;
    try {
        if (memberText(message, "elementType") == "camerapanel")
            return new WebCameraPanelReply(message);
        return new WebWindowReply(message);
    } catch (Json::Exception const&) {
        return nullptr;
    }
}

WebWindowReply::WebWindowReply(Json::Value const& message)
{
    windowId = memberText(message, "windowId");
    contentId = memberText(message, "contentId");
    // create picks the class from the message itself, before this test, so a camera panel reply
    // without a content id still has the right class while its elementType stays empty. Replies
    // made by parse are of this sort.
    if (!contentId.empty()) {
        elementType = memberText(message, "elementType");
        elementId = memberText(message, "elementId");
    }
    controlType = controlTypeOf(memberText(message, "controlType"));
    if (message.isObject())
        arg = message["arg"];
}

WebWindowReply::~WebWindowReply() = default;

Json::Value WebWindowReply::values() const
{
    return controlType == Submit ? arg : Json::Value();
}

dvr::UString WebWindowReply::value(dvr::UString const& key) const
{
    if (controlType != Submit)
        return {};
    if (key.empty())
        return arg.isString() ? dvr::UString::fromUTF8(arg.asString()) : dvr::UString();
    if (!arg.isObject())
        return {};
    Json::Value const& member = arg[key.getUTF8()];
    // asString would throw for these, and here no caller in this class catches it as create does
    // for the constructors.
    if (member.isArray() || member.isObject())
        return {};
    return dvr::UString::fromUTF8(member.asString());
}

dvr::UString WebWindowReply::value() const
{
    if (arg.isString())
        return dvr::UString::fromUTF8(arg.asString());
    if (arg.isBool())
        return dvr::UString::fromASCII(dvr::boolString(arg.asBool()));
    if (arg.isInt())
        return dvr::UString::fromASCII(std::to_string(arg.asInt()));
    return {};
}

std::map<dvr::UString, dvr::UString> WebWindowReply::valueMap() const
{
    std::map<dvr::UString, dvr::UString> map;
    if (!arg.isObject() && !arg.isArray())
        return map;
    for (auto member = arg.begin(); member != arg.end(); ++member) {
        // Array elements have no name, so their index serves as the key: ["a", 5] gives "0" with
        // "a" and "1" with "5".
        dvr::UString const key = arg.isArray() ? dvr::UString::fromASCII(std::to_string(member.index()))
                                               : dvr::UString::fromUTF8(member.name());
        if (member->isString())
            map[key] = dvr::UString::fromUTF8(member->asString());
        else if (member->isInt() && !member->isBool())
            map[key] = dvr::UString::fromASCII(std::to_string(member->asInt()));
    }
    return map;
}

std::vector<WindowGridRow> WebWindowReply::submittedRows() const
{
    std::vector<WindowGridRow> rows;
    if (!arg.isObject() && !arg.isArray())
        return rows;
    for (Json::Value const& member : arg) {
        if (!member.isArray())
            continue;
        for (Json::Value const& element : member) {
            if (!element.isObject())
                continue;
            // The row is added before its cells are looked at, so an object without string members
            // still gives an empty row and the row count matches the objects sent.
            WindowGridRow& row = rows.emplace_back();
            for (auto cell = element.begin(); cell != element.end(); ++cell)
                if (cell->isString())
                    row.values[dvr::UString::fromUTF8(cell.name())] = dvr::UString::fromUTF8(cell->asString());
        }
    }
    return rows;
}

WebCameraPanelReply::WebCameraPanelReply(Json::Value const& message) : WebWindowReply(message)
{
    if (!arg.isObject() && !arg.isNull())
        throw Json::LogicError("a camera panel reply is an object");
    dvr::UString const type = memberText(arg, "type");
    // arg is not const here, so operator[] on a null arg would turn it into an object; testing
    // first leaves it null.
    Json::Value const value = arg.isNull() ? Json::Value() : arg["value"];
    if (type == "areaselected" || type == "arearemoved") {
        panelEvent = type == "areaselected" ? AreaSelected : AreaRemoved;
        areaId = areaIdOf(value.isNull() ? Json::Value("") : value);
    } else if (type == "areacreated") {
        panelEvent = AreaCreated;
        if (value.isObject())
            areas.push_back(roiFromJson(value));
    } else if (type == "maskchanged") {
        panelEvent = MaskChanged;
        dvr::UString const text = textOf(value);
        if (text.size() <= maxValueBytes)
            mask = text;
    } else if (type == "areaschanged") {
        panelEvent = AreasChanged;
        if (value.isArray())
            for (Json::Value const& area : value)
                if (area.isObject() && areas.size() < maxAreas)
                    areas.push_back(roiFromJson(area));
    }
}

std::optional<WebCameraPanelReply> WebCameraPanelReply::parse(std::string const& json)
{
    Json::CharReaderBuilder builder;
    // Deeper nesting makes the reader throw instead of returning false, which is why the parse
    // call stands inside the try block.
    builder["stackLimit"] = 64;
    builder["collectComments"] = false;
    std::unique_ptr<Json::CharReader> const reader(builder.newCharReader());
    Json::Value message(Json::objectValue);
    std::string errors;
    try {
        // The text is parsed straight into the "arg" member, so the constructor sees the same
        // shape as in a full browser message.
        if (!reader->parse(json.data(), json.data() + json.size(), &message["arg"], &errors))
            return std::nullopt;
        message["elementType"] = "camerapanel";
        message["controlType"] = "custom";
        return WebCameraPanelReply(message);
    } catch (Json::Exception const&) {
        return std::nullopt;
    }
}
