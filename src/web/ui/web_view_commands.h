// The live view's browser commands: reading their members, merging bursts of queued commands, and
// the timeline zoom steps.
#pragma once

#include "text/ustring.h"

#include <json/value.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

namespace dvr {

// An integer member as it is (a whole real within int too); a text converted as decimal strtol does
// (its leading digits, 0 when there are none); anything else (missing, null, a boolean, a fraction, a
// number beyond int, an array or object) 0. Never throws.
int toInt(Json::Value const& value);

// The text translated by the message catalogue (the text itself without a translation).
UString translatedWebText(char const* text);

// The member as a text: a string as it stands; missing, null or any other kind the empty text.
UString memberText(Json::Value const& message, char const* name);

// Whether message is an object whose "type" is type and whose "what" is what (both read with
// memberText). False for anything but an object.
bool hasTypeAndWhat(Json::Value const& message, UString const& type, UString const& what);

// A boolean argument: a boolean as it is, a number as not 0; anything else none (the command is
// then left without effect).
std::optional<bool> toBool(Json::Value const& value);

// Decides, on the socket's thread, what becomes of a browser command before it is queued behind the
// commands in queue (oldest first; the caller holds the queue's lock). A "seekto" drops the oldest
// queued "seekto" and is queued; a "zoomtimeline", "stepfw" or "stepbw" is added to the oldest queued
// command of its kind (their "arg1" summed as integers, held within an int's range) and not queued
// itself; anything else is
// queued. True when message is to be queued.
template <typename Queue> bool mergeQueuedCommand(Queue& queue, Json::Value const& message);

// One step of the timeline zoom: the zoom ratio (the span the old scale showed over the span the new
// one shows; above 1 zoomed in) and the new scale.
struct TimelineZoom {
    double ratio = 1;
    double scale = 0;
};

// The timeline's zoom bounds and step.
constexpr double s_zoomInBound = 4.1;
constexpr double s_zoomOutBound = 0.2;
constexpr float s_zoomStep = 0.8F;

// Zooms in (in) or out from scale by up to steps steps of 0.8, stopping at the bound (4.1 in, 0.2
// out). None when scale already lies beyond the bound; at the bound itself the ratio is 1.
std::optional<TimelineZoom> zoomTimelineScale(float scale, unsigned steps, bool in);

// The "bounds" of a coverage message: each range's begin and end, in ascending order.
template <typename Ranges> Json::Value boundsArray(Ranges const& ranges)
{
    Json::Value bounds(Json::arrayValue);
    for (auto const& [begin, end] : ranges) {
        bounds.append(Json::Int64(begin));
        bounds.append(Json::Int64(end));
    }
    return bounds;
}

template <typename Queue> bool mergeQueuedCommand(Queue& queue, Json::Value const& message)
{
    static UString const cmd = US("cmd");
    if (hasTypeAndWhat(message, cmd, US("seekto"))) {
        for (auto queued = queue.begin(); queued != queue.end(); ++queued)
            if (hasTypeAndWhat(*queued, cmd, US("seekto"))) {
                queue.erase(queued);
                break;
            }
        return true;
    }
    for (char const* kind : {"zoomtimeline", "stepfw", "stepbw"}) {
        UString const what = UString::fromASCII(kind);
        if (!hasTypeAndWhat(message, cmd, what))
            continue;
        for (auto& queued : queue)
            if (hasTypeAndWhat(queued, cmd, what)) {
                // Counts come from the browser: their sum stays at the bound of an int.
                std::int64_t const sum = std::int64_t{toInt(queued["arg1"])} + toInt(message["arg1"]);
                queued["arg1"] = static_cast<int>(
                    std::clamp<std::int64_t>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
                return false;
            }
        return true;
    }
    return true;
}

} // namespace dvr
