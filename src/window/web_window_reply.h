// WebWindowReply and WebCameraPanelReply: what the browser sends back for one element of an open
// window (a submit, a click, a change, a closed dialog, an element's own reply), read from the
// browser's JSON message.
#pragma once

#include "devices/analytics_roi.h"
#include "text/ustring.h"
#include "window/web_reply.h"
#include "window/window_grid_row.h"

#include <json/value.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// A browser message {"messagetype":"window","windowId":…,"contentId":…,"elementType":…,
// "elementId":…,"controlType":…,"arg":…}. Every text is read with jsoncpp's text form: a missing
// member or null is empty, a number or a boolean its text ("12", "true"), bytes that are not UTF-8
// empty. The element's type and id are read only when the content id is not empty. A plain value,
// built and read on the page's thread.
class WebWindowReply : public WebReply {
public:
    enum ControlType : std::int32_t { Other = 0, Submit = 1, Click = 2, Change = 3, Closed = 4, Custom = 5 };

    // The reply of the message, owned by the caller: a WebCameraPanelReply when "elementType" reads
    // "camerapanel", else a WebWindowReply. Null when the message is no object or a member read as
    // text (or the camera panel's "arg") holds a type that cannot be read (an array or an object).
    static WebWindowReply* create(Json::Value const& message);

    // Throws Json::LogicError for members of types that cannot be read; create catches it.
    explicit WebWindowReply(Json::Value const& message);
    ~WebWindowReply() override;

    // A copy of "arg" for a submit, else null.
    Json::Value values() const;
    // A submit's member of "arg" named by key, as text; the empty key gives "arg" itself when it is a
    // string. Empty for other kinds, a missing member and members that cannot be read as text.
    dvr::UString value(dvr::UString const& key) const;
    // "arg" as one text: a string as it is, a boolean "true" or "false", a whole 32-bit number in
    // decimal (12.0 too); anything else (null, 12.5, 3000000000, arrays, objects) empty.
    dvr::UString value() const;
    // The members of "arg" (object members by name in byte order, array elements by index in decimal)
    // that are strings or whole 32-bit numbers, as texts; the rest is left out.
    std::map<dvr::UString, dvr::UString> valueMap() const;
    // The grid rows of a submit: for each member of "arg" that is an array (in byte order of the
    // names), one row per element that is an object, holding that object's string members; other
    // members and elements give nothing. Rows are neither disabled nor erroneous.
    std::vector<WindowGridRow> submittedRows() const;

    dvr::UString windowId;
    dvr::UString contentId;
    dvr::UString elementType;
    dvr::UString elementId;
    ControlType controlType = Other;
    Json::Value arg;
};

// A camera panel's own reply ("controlType" "custom"): "arg" is an object whose "type" names the
// event ("maskchanged", "areaschanged", "areaselected", "arearemoved", "areacreated"; anything else
// is None) and whose "value" carries the mask text, the list of areas, one area or an area id (read
// as C's strtol reads the text: "x7" and a missing value give 0). An area is an object with "id",
// "type" ("closed" a closed area, anything else a line), "title" and "points" (a list of [x, y]
// pairs; other entries skipped). The bounds below limit what a reply holds; the rest is dropped.
class WebCameraPanelReply : public WebWindowReply {
public:
    enum PanelEvent : std::int32_t {
        None = 0,
        MaskChanged = 1,
        AreasChanged = 2,
        AreaSelected = 3,
        AreaRemoved = 4,
        AreaCreated = 5,
    };

    static constexpr std::size_t maxAreas = 64;
    static constexpr std::size_t maxPoints = 256;
    // The mask text is kept only up to this many bytes (a panel takes exactly 1584); a longer one is
    // cut to the empty text, which the panel refuses as a mask of the wrong length.
    static constexpr std::size_t maxValueBytes = 4096;

    // Throws Json::LogicError when "arg" is neither an object nor null, or its members hold types
    // that cannot be read.
    explicit WebCameraPanelReply(Json::Value const& message);

    // The reply of a camera panel whose "arg" is the JSON text, or none when the text is not JSON
    // (or nests deeper than 64) or cannot be read as above.
    static std::optional<WebCameraPanelReply> parse(std::string const& json);

    PanelEvent panelEvent = None;
    dvr::UString mask;
    std::vector<analytics::ROI> areas;
    // The area of AreaSelected and AreaRemoved; -1 for other events.
    std::int32_t areaId = -1;
};
