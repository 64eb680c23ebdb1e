// WebWindowReply and WebCameraPanelReply: what the browser sends back for one element of an open
// window, read from the browser's JSON.
#pragma once

#include "devices/analytics_roi.h"
#include "text/ustring.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A browser reply addressed to one element; the page hands it to that element's onReply, which
// tells the kinds apart with a checked downcast.
class WebWindowReply {
public:
    virtual ~WebWindowReply();
};

// A reply to a camera panel. Read from a JSON object with "type" ("maskchanged", "areaschanged",
// "areaselected", "arearemoved", "areacreated"; anything else is Other), "value" (the mask text, or
// an area id as a decimal number or text) and "areas" (a list of objects with "id", "title", "type"
// ("closed" a closed area, anything else a line) and "points" (a list of [x, y] pairs)). Parts that
// are missing or of the wrong kind read as empty; the limits below bound what a reply can hold.
class WebCameraPanelReply : public WebWindowReply {
public:
    enum Kind : std::int32_t {
        Other = 0,
        MaskChanged = 1,
        AreasChanged = 2,
        AreaSelected = 3,
        AreaRemoved = 4,
        AreaCreated = 5,
    };

    // A reply holds at most this many areas and each at most this many points; the rest is dropped.
    static constexpr std::size_t maxAreas = 64;
    static constexpr std::size_t maxPoints = 256;
    // The mask text is kept only up to this many bytes (a panel takes exactly 1584).
    static constexpr std::size_t maxValueBytes = 4096;

    // The reply of the JSON text, or none when the text is no JSON object (or nests deeper than 64).
    static std::optional<WebCameraPanelReply> parse(std::string const& json);

    Kind kind = Other;
    // The mask text of MaskChanged, at most maxValueBytes (a longer text is cut to the empty text, so
    // that it is refused as a mask of the wrong length).
    dvr::UString value;
    // The area id of AreaSelected and AreaRemoved; -1 for other kinds and when absent or not a
    // whole 32-bit number.
    std::int32_t areaId = -1;
    // The areas of AreasChanged (all) and AreaCreated (the first is used).
    std::vector<analytics::ROI> areas;
};
