// Reading RTSP stream names.
#include "rtspserver/stream_names.h"

#include "network/http_request.h"
#include "tools/timestamp.h"

#include <wx/datetime.h>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace rtspserver {

namespace {

// Writes first and second once both numbers are read and fit an int, so a failed read leaves the
// caller's values as they were. "1/7" gives 1 and 7; "1" fails for want of the slash, and "x/7"
// because no digit was consumed.
bool readTwoNumbers(std::string const& text, int& first, int& second)
{
    char const* at = text.c_str();
    char* end = nullptr;
    long const a = std::strtol(at, &end, 10);
    if (end == at || *end != '/')
        return false;
    at = end + 1;
    long const b = std::strtol(at, &end, 10);
    if (end == at)
        return false;
    // Checked before the casts, because long is wider than int on 64-bit Linux and a cast would
    // cut a large number down to a wrong one.
    if (a < std::numeric_limits<int>::min() || a > std::numeric_limits<int>::max() || b < std::numeric_limits<int>::min() ||
        b > std::numeric_limits<int>::max())
        return false;
    first = static_cast<int>(a);
    second = static_cast<int>(b);
    return true;
}

bool isTrueIgnoringCase(dvr::UString const& value)
{
    return value.lower().getUTF8() == "true";
}

} // namespace

// A missing parameter comes back as an empty string, so a caller that must tell missing from empty
// asks has() first.
dvr::UString StreamName::get(char const* name) const
{
    auto const found = parameters.find(dvr::UString::fromUTF8(name));
    return found == parameters.end() ? dvr::UString() : found->second;
}

StreamName parseStreamName(std::string const& name)
{
    StreamName parsed;
    std::string rest = name;
    // Ten characters come off as the prefix whatever they are; the digit test decides about the
    // session number alone. "0000000042camera/1/7" gives session 42 and leaves "camera/1/7".
    if (name.size() >= 10) {
        bool digits = true;
        for (std::size_t i = 0; i < 10; ++i)
            digits = digits && name[i] >= '0' && name[i] <= '9';
        if (digits)
            parsed.sessionId = static_cast<unsigned>(std::strtoul(name.substr(0, 10).c_str(), nullptr, 10));
        rest = name.substr(10);
    }
    if (!rest.empty() && rest[0] == '/')
        rest = rest.substr(1);
    // Taken before the parameters are split off, so it still carries them.
    parsed.ownName = rest;
    dvr::UString const own = dvr::UString::fromUTF8(rest);
    // Fills path as well as returning the parameters, so the tests on path below depend on this
    // call having run.
    parsed.parameters = http::parseParameters(own, parsed.path);
    std::string const& path = parsed.path.getUTF8();
    if (path.rfind("camera/", 0) == 0) {
        // Numbers that cannot be read leave the form at None; the name does not fall through to
        // being an object name.
        if (readTwoNumbers(path.substr(7), parsed.site, parsed.number))
            parsed.form = StreamName::Form::CameraNumber;
    } else if (path.rfind("view/", 0) == 0) {
        parsed.form = StreamName::Form::View;
        // 5 is the length of "view/". Further slashes belong to the name: "view/a/b" is the view
        // "a/b".
        parsed.viewName = dvr::UString::fromUTF8(path.substr(5));
    } else if (path.empty()) {
        if (parsed.has("cameras")) {
            parsed.form = StreamName::Form::CameraList;
            // Empty pieces are dropped, so "A,,B" names A and B.
            for (dvr::UString const& piece : parsed.get("cameras").split(','))
                if (!piece.empty())
                    parsed.cameraNames.push_back(piece);
        }
    } else {
        parsed.form = StreamName::Form::CameraName;
        parsed.cameraNames.push_back(parsed.path);
    }
    return parsed;
}

dvr::UString timeStampColour(dvr::UString const& choice)
{
    static std::map<std::string, char const*> const colours = {
        {"white", "ffffff"}, {"black", "000000"}, {"red", "ff0000"}, {"green", "00ff00"}, {"blue", "0000ff"}};
    auto const found = colours.find(choice.getUTF8());
    return found == colours.end() ? choice : dvr::UString::fromUTF8(found->second);
}

RenderOptions renderOptions(StreamName const& name, int fps, int quality, dvr::UString const& timestampColour, dvrTime now)
{
    RenderOptions options;
    options.fps = fps;
    options.quality = quality;
    options.showTime = timestampColour.getUTF8() != "disabled";
    options.timeColor = timeStampColour(timestampColour);
    options.start = now;
    // atoi gives 0 for text that starts with no number. The value is passed on unbounded; the
    // video source brings it into a usable range.
    if (name.has("fps"))
        options.fps = std::atoi(name.get("fps").getUTF8().c_str());
    // One side alone counts for nothing: "width=640" without a height leaves both at -1.
    if (name.has("width") && name.has("height")) {
        options.width = std::atoi(name.get("width").getUTF8().c_str());
        options.height = std::atoi(name.get("height").getUTF8().c_str());
        options.width -= options.width % 2;
        options.height -= options.height % 2;
        // A picture needs two pixels each way: anything less is no size at all.
        if (options.width < 2 || options.height < 2) {
            options.width = -1;
            options.height = -1;
        }
    }
    if (name.has("quality"))
        options.quality = std::atoi(name.get("quality").getUTF8().c_str());
    if (name.has("showTime"))
        options.showTime = isTrueIgnoringCase(name.get("showTime"));
    // Taken as written, without the lookup of colour names that the device's choice goes through.
    if (name.has("timeColor"))
        options.timeColor = name.get("timeColor");
    if (name.has("time")) {
        dvr::UString const text = name.get("time");
        wxDateTime const moment = ts::fromISO8601(text.getWX());
        if (moment.IsValid()) {
            long long const seconds = moment.GetTicks();
            // Compared as long long, before the cast to 32 bits: a moment before 1970 or past
            // 2147483646 becomes -1 second.
            bool const outside = moment.GetValue() < 0 || seconds > 2147483646LL;
            options.start = dvrTime(outside ? -1 : static_cast<std::int32_t>(seconds),
                                    static_cast<std::uint16_t>(moment.GetMillisecond()));
        } else {
            char* end = nullptr;
            std::string const& digits = text.getUTF8();
            long long const seconds = std::strtoll(digits.c_str(), &end, 10);
            // The number must be the whole text, so "yesterday" and "12x" keep now as the start.
            // strtoll returns its limits on overflow, and the range test turns those away too.
            if (end != digits.c_str() && *end == '\0' && seconds >= std::numeric_limits<std::int32_t>::min() &&
                seconds <= std::numeric_limits<std::int32_t>::max())
                options.start = dvrTime(static_cast<std::int32_t>(seconds), 0);
        }
    }
    if (name.has("streamId"))
        options.streamId = name.get("streamId");
    if (name.has("camera"))
        options.camera = name.get("camera");
    return options;
}

// Each side is bounded by itself, so the proportions may change: 8000 x 200 for a camera of 1281 x
// 721 becomes 1280 x 200.
void boundSize(RenderOptions& options, int ownWidth, int ownHeight)
{
    if (options.width < 2 || options.height < 2)
        return;
    auto bound = [](int side, int own) {
        int const limit = own >= 2 ? std::min(own, maxRenderedSide) : maxRenderedSide;
        side = std::min(side, limit);
        return std::max(2, side - side % 2);
    };
    options.width = bound(options.width, ownWidth);
    options.height = bound(options.height, ownHeight);
}

// A size already given is left alone. An own size of 1281 x 721 becomes 1280 x 720; if either own
// side is below 2, both defaults are used.
void fixSize(RenderOptions& options, int ownWidth, int ownHeight)
{
    if (options.width >= 2 && options.height >= 2)
        return;
    if (ownWidth >= 2 && ownHeight >= 2) {
        options.width = ownWidth;
        options.height = ownHeight;
        boundSize(options, ownWidth, ownHeight);
    } else {
        options.width = defaultRenderedWidth;
        options.height = defaultRenderedHeight;
    }
}

bool wantsLive(StreamName const& name)
{
    return name.has("live") && isTrueIgnoringCase(name.get("live"));
}

bool onlyKeyframes(StreamName const& name, bool deviceDefault)
{
    if (!name.has("onlyIframes"))
        return deviceDefault;
    // A parameter that is present decides alone: "TRUE" gives false even where the device's
    // default is true.
    return name.get("onlyIframes").getUTF8() == "true";
}

} // namespace rtspserver
