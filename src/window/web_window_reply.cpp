// WebCameraPanelReply: reading the browser's JSON reply of a camera panel.
#include "window/web_window_reply.h"

#include <json/json.h>

#include <cmath>
#include <limits>
#include <memory>
#include <sstream>

namespace {

WebCameraPanelReply::Kind replyKind(std::string const& type)
{
    if (type == "maskchanged")
        return WebCameraPanelReply::MaskChanged;
    if (type == "areaschanged")
        return WebCameraPanelReply::AreasChanged;
    if (type == "areaselected")
        return WebCameraPanelReply::AreaSelected;
    if (type == "arearemoved")
        return WebCameraPanelReply::AreaRemoved;
    if (type == "areacreated")
        return WebCameraPanelReply::AreaCreated;
    return WebCameraPanelReply::Other;
}

std::string replyString(Json::Value const& value)
{
    return value.isString() ? value.asString() : std::string();
}

// A whole number within 32 bits, from a number or a decimal text; -1 otherwise.
std::int32_t replyInteger(Json::Value const& value)
{
    if (value.isInt())
        return value.asInt();
    if (value.isDouble()) {
        double const number = value.asDouble();
        if (std::isfinite(number) && number == std::floor(number) && number >= std::numeric_limits<std::int32_t>::min() &&
            number <= std::numeric_limits<std::int32_t>::max())
            return static_cast<std::int32_t>(number);
        return -1;
    }
    if (!value.isString())
        return -1;
    std::string const text = value.asString();
    if (text.empty() || text.size() > 11)
        return -1;
    std::size_t used = 0;
    long long parsed = 0;
    try {
        parsed = std::stoll(text, &used, 10);
    } catch (...) {
        return -1;
    }
    if (used != text.size() || parsed < std::numeric_limits<std::int32_t>::min() ||
        parsed > std::numeric_limits<std::int32_t>::max())
        return -1;
    return static_cast<std::int32_t>(parsed);
}

analytics::ROI replyArea(Json::Value const& object)
{
    if (!object.isObject())
        return analytics::ROI(-1);
    analytics::ROI area(replyInteger(object["id"]));
    area.setTitle(dvr::UString::fromUTF8(replyString(object["title"])));
    area.setLine(replyString(object["type"]) != "closed");
    Json::Value const& points = object["points"];
    if (!points.isArray())
        return area;
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text.precision(17);
    std::size_t taken = 0;
    for (Json::Value const& point : points) {
        if (taken == WebCameraPanelReply::maxPoints)
            break;
        if (!point.isArray() || point.size() != 2 || !point[0].isNumeric() || !point[1].isNumeric())
            continue;
        double const x = point[0].asDouble();
        double const y = point[1].asDouble();
        if (!std::isfinite(x) || !std::isfinite(y))
            continue;
        text << (taken == 0 ? "" : ",") << x << "," << y;
        ++taken;
    }
    area.readPointsFromString(dvr::UString::fromUTF8(text.str()));
    return area;
}

} // namespace

WebWindowReply::~WebWindowReply() = default;

std::optional<WebCameraPanelReply> WebCameraPanelReply::parse(std::string const& json)
{
    Json::CharReaderBuilder builder;
    builder["stackLimit"] = 64;
    builder["collectComments"] = false;
    std::unique_ptr<Json::CharReader> const reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    bool parsed = false;
    try {
        parsed = reader->parse(json.data(), json.data() + json.size(), &root, &errors);
    } catch (Json::Exception const&) {
        parsed = false;
    }
    if (!parsed || !root.isObject())
        return std::nullopt;

    WebCameraPanelReply reply;
    reply.kind = replyKind(replyString(root["type"]));
    Json::Value const& value = root["value"];
    std::string const text = replyString(value);
    if (text.size() <= maxValueBytes)
        reply.value = dvr::UString::fromUTF8(text);
    if (reply.kind == AreaSelected || reply.kind == AreaRemoved)
        reply.areaId = replyInteger(value);
    Json::Value const& areas = root["areas"];
    if (areas.isArray()) {
        for (Json::Value const& area : areas) {
            if (reply.areas.size() == maxAreas)
                break;
            reply.areas.push_back(replyArea(area));
        }
    } else if (areas.isObject()) {
        reply.areas.push_back(replyArea(areas));
    }
    return reply;
}
