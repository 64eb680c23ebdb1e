// Reading the live view's browser commands and the timeline zoom steps.
#include "web/ui/web_view_commands.h"

#include "playback/timeline.h"

#include <wx/intl.h>

#include <algorithm>
#include <cstdlib>

namespace dvr {

int toInt(Json::Value const& value)
{
    if (value.isInt())
        return value.asInt();
    if (value.isString())
        return static_cast<int>(std::strtol(value.asCString(), nullptr, 10));
    return 0;
}

UString translatedWebText(char const* text)
{
    return UString::fromWX(wxGetTranslation(wxString::FromUTF8(text)));
}

UString memberText(Json::Value const& message, char const* name)
{
    if (!message.isObject())
        return {};
    Json::Value const& member = message[name];
    return member.isString() ? UString::fromUTF8(member.asString()) : UString();
}

bool hasTypeAndWhat(Json::Value const& message, UString const& type, UString const& what)
{
    return message.isObject() && memberText(message, "type") == type && memberText(message, "what") == what;
}

std::optional<bool> toBool(Json::Value const& value)
{
    if (value.isBool())
        return value.asBool();
    if (value.isNumeric())
        return value.asDouble() != 0;
    return std::nullopt;
}

std::optional<TimelineZoom> zoomTimelineScale(float scale, unsigned steps, bool in)
{
    double s = scale;
    if (in) {
        if (s > s_zoomInBound)
            return std::nullopt;
        for (unsigned step = 0; step < steps && s < s_zoomInBound; ++step)
            s += double(s_zoomStep);
        s = std::min(s_zoomInBound, s);
    } else {
        if (s < s_zoomOutBound)
            return std::nullopt;
        for (unsigned step = 0; step < steps && s > s_zoomOutBound; ++step)
            s -= double(s_zoomStep);
        s = std::max(s_zoomOutBound, s);
    }
    float const ratio = convertScaleToSeconds(scale) / convertScaleToSeconds(static_cast<float>(s));
    return TimelineZoom{ratio, s};
}

} // namespace dvr
