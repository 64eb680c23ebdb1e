// The stream names of the recorder's RTSP server: a 10-digit session prefix, then a path naming a
// camera ("camera/<site>/<number>", an object name, or "cameras=A,B" with an empty path) or a
// published view ("view/<name>"), then parameters that shape the stream.
#pragma once

#include "text/ustring.h"
#include "tools/time.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace rtspserver {

// What a stream name says before anything is looked up.
struct StreamName {
    unsigned sessionId = 0;
    // The name after the prefix and its optional "/": the session's stream name.
    std::string ownName;
    dvr::UString path;
    std::map<dvr::UString, dvr::UString> parameters;

    enum class Form { None, CameraNumber, View, CameraList, CameraName };
    Form form = Form::None;
    int site = 0;
    int number = 0;
    dvr::UString viewName;
    std::vector<dvr::UString> cameraNames;

    bool has(char const* name) const { return parameters.count(dvr::UString::fromUTF8(name)) != 0; }
    dvr::UString get(char const* name) const;
};

// Splits the name; a name shorter than the prefix reads as session 0 and what there is.
StreamName parseStreamName(std::string const& name);

// The settings of a rendered stream: the device's defaults, then the name's parameters.
struct RenderOptions {
    int fps = 25;
    int width = -1;
    int height = -1;
    int quality = 50;
    bool showTime = false;
    dvr::UString timeColor;
    dvrTime start;
    dvr::UString streamId;
    dvr::UString camera;
};

// The colour text of the device's "timestampcolor" choice ("white" ffffff ... "blue" 0000ff; any
// other value unchanged).
dvr::UString timeStampColour(dvr::UString const& choice);

// The longest side a rendered picture may have when the camera's own size is not known.
inline constexpr int maxRenderedSide = 4096;

// Defaults from the device's "fps", "quality" and "timestampcolor", now as start, then the
// parameters "fps", "width" with "height" (odd values lowered by one; either below 2 counts as no
// size given: -1 and -1), "quality", "showTime",
// "timeColor", "time" (ISO 8601, else whole seconds since 1970), "streamId" and "camera".
RenderOptions renderOptions(StreamName const& name, int fps, int quality, dvr::UString const& timestampColour, dvrTime now);

// A given size no larger than the camera's own (ownWidth, ownHeight; 0 when not known) and never
// above maxRenderedSide on either side; each side stays even and at least 2. No size stays none.
void boundSize(RenderOptions& options, int ownWidth, int ownHeight);

// The size of a stream given none: the camera's own (ownWidth, ownHeight, each made even and bounded
// as boundSize does; 0 when not known), else defaultRenderedWidth x defaultRenderedHeight. A stream
// keeps one size from its description on, so that the description can carry its configuration.
inline constexpr int defaultRenderedWidth = 640;
inline constexpr int defaultRenderedHeight = 480;
void fixSize(RenderOptions& options, int ownWidth, int ownHeight);

// Whether a live pass-through is asked ("live" is "true" in any case), and the keyframes-only
// choice: the device's, replaced by the "onlyIframes" parameter (exactly "true" turns it on).
bool wantsLive(StreamName const& name);
bool onlyKeyframes(StreamName const& name, bool deviceDefault);

} // namespace rtspserver
