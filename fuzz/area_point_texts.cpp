// Fuzzes the reading of an area's point text ("area" + N of a camera, from the settings file, the
// console or a browser's area edit): any bytes read as at most 1,000 finite points, the text written
// back reads as the same number of points and is written the same again, and the area's motion
// mask is a grid of inside and outside cells only.
#include "devices/analytics_roi.h"
#include "fuzz_check.h"
#include "fuzz_init.h"
#include "image/motion_buffer.h"

#include <boost/optional/optional.hpp>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    fuzzing::start();
    // The settings file and the console hand over valid UTF-8 only.
    boost::optional<dvr::UString> const text =
        dvr::UString::tryFromUTF8(std::string(reinterpret_cast<char const*>(data), size));
    if (!text)
        return 0;

    analytics::ROI area(3);
    area.setType(size % 2 == 0 ? analytics::RoiType::Closed : analytics::RoiType::Line);
    area.readPointsFromString(*text);
    FUZZ_CHECK(area.pointCount() <= analytics::ROI::maxPoints);
    for (analytics::Point const& point : area.getPoints())
        FUZZ_CHECK(std::isfinite(point.x) && std::isfinite(point.y));
    FUZZ_CHECK(area.getId() == 3);

    dvr::UString const written = area.serializePoints();
    analytics::ROI again(3);
    again.readPointsFromString(written);
    FUZZ_CHECK(again.pointCount() == area.pointCount());
    FUZZ_CHECK(again.serializePoints() == written);

    // The mask tests every cell against every edge; a few points are enough to find odd outlines.
    if (area.pointCount() <= 16) {
        dvrMotion const mask = analytics::convertROIToMotionMask(area, 0, 1);
        FUZZ_CHECK(mask);
        for (unsigned cell = 0; cell < dvrMotionBuffer::s_cells; ++cell)
            FUZZ_CHECK(mask->getData()[cell] <= 1);
    }
    return 0;
}
