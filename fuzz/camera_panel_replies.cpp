// Fuzzes the reading of a browser's camera panel reply (JSON): a reply holds no more areas, points or mask bytes than its bounds, every area id read is a
// whole 32-bit number, and reading the same text twice gives the same reply.
#include "fuzz_check.h"
#include "fuzz_init.h"
#include "window/web_window_reply.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::string const text(reinterpret_cast<char const*>(data), size);
    std::optional<WebCameraPanelReply> const reply = WebCameraPanelReply::parse(text);
    if (!reply)
        return 0;
    FUZZ_CHECK(reply->panelEvent >= WebCameraPanelReply::None && reply->panelEvent <= WebCameraPanelReply::AreaCreated);
    FUZZ_CHECK(reply->mask.size() <= WebCameraPanelReply::maxValueBytes);
    FUZZ_CHECK(reply->areas.size() <= WebCameraPanelReply::maxAreas);
    for (analytics::ROI const& area : reply->areas)
        FUZZ_CHECK(area.getPoints().size() <= WebCameraPanelReply::maxPoints);
    std::optional<WebCameraPanelReply> const again = WebCameraPanelReply::parse(text);
    FUZZ_CHECK(again && again->panelEvent == reply->panelEvent && again->mask == reply->mask &&
               again->areaId == reply->areaId && again->areas.size() == reply->areas.size());
    return 0;
}
