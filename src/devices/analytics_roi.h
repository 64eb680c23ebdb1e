// analytics::ROI: one area (region of interest) of a camera that analytics objects work in.
#pragma once

#include "text/ustring.h"

#include <cstdint>
#include <vector>

namespace analytics {

// One of a camera's ten areas: its id (0 to 9), a title, its corner points in coordinates of the
// picture normalised to 0..1, and whether it is an open line rather than a closed polygon. A plain
// value; the camera's analytics registry guards its areas with its own lock.
class ROI {
public:
    struct Point {
        double x = 0;
        double y = 0;
        bool operator==(Point const&) const = default;
    };

    explicit ROI(std::int32_t id = 0) : m_id(id) {}

    std::int32_t getId() const { return m_id; }
    dvr::UString getTitle() const { return m_title; }
    void setTitle(dvr::UString const& title) { m_title = title; }
    std::vector<Point> const& getPoints() const { return m_points; }
    bool isLine() const { return m_line; }
    void setLine(bool line) { m_line = line; }

    // Removes the points and the title; the id and the line flag stay.
    void clear();
    // Replaces the points by those of the text: x and y values alternating, separated by commas,
    // white space around a value allowed ("0.10,0.20,0.90,0.20"). Reading stops at the first value
    // that is no number and a lone x at the end is dropped; the points before stay. False when
    // something was dropped, true when the whole text was read (the empty text gives no points).
    bool readPointsFromString(dvr::UString const& text);
    // The points in the form readPointsFromString reads, each value with two decimals.
    dvr::UString writePointsToString() const;
    // At least one point.
    bool isValid() const { return !m_points.empty(); }

private:
    std::int32_t m_id;
    dvr::UString m_title;
    std::vector<Point> m_points;
    bool m_line = false;
};

} // namespace analytics
