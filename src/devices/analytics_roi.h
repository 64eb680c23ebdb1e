// analytics::ROI: one area (region of interest) of a camera that analytics objects work in, its text
// form, the pickers that choose an area for a picture position and its motion mask.
#pragma once

#include "devices/analytics_geometry.h"
#include "text/ustring.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class dvrMotion;

namespace analytics {

// How an area's points are read. Stored as these numbers ("area" + N + "_drawtype" holds the word).
enum class RoiType : std::int32_t {
    Closed = 0, // a polygon whose last vertex joins the first
    Line = 1,   // an open polyline
};

// One numbered, titled polygon or polyline in normalised picture coordinates (see Point):
// its vertices in drawing order, never clamped here; its id (a camera's areas carry 0 to 9, -1 when
// none was given); its title; its type. An area with at least one point is valid (in use); one
// without is a free slot. A copyable value without a lock: whoever shares areas between threads
// copies them (AnalyticsAPI guards a camera's ten).
//
// An area holds at most maxPoints points: reading a text and every operation that adds points stop
// there, so that a text from a browser or the settings file cannot make the per-frame mask
// conversion (which tests every cell against every edge) arbitrarily slow.
class ROI {
public:
    static constexpr std::size_t maxPoints = 1000;

    explicit ROI(std::int32_t id = -1) : m_id(id) {}
    virtual ~ROI() = default;
    ROI(ROI const&) = default;
    ROI& operator=(ROI const&) = default;

    bool isValid() const { return !m_points.empty(); }
    std::int32_t getId() const { return m_id; }
    void setId(std::int32_t id) { m_id = id; }
    dvr::UString getTitle() const { return m_title; }
    void setTitle(dvr::UString const& title) { m_title = title; }
    RoiType getType() const { return m_type; }
    void setType(RoiType type) { m_type = type; }
    // Whether the type is Line; any other value reads as Closed.
    bool isLine() const { return m_type == RoiType::Line; }

    unsigned pointCount() const { return static_cast<unsigned>(m_points.size()); }
    std::vector<Point> const& getPoints() const { return m_points; }
    // The point at index; index must be below pointCount (else the assertion handler hears of it and
    // the answer is (0, 0)).
    Point getPoint(unsigned index) const;
    // Overwrites the point at index; index must be below pointCount.
    void setPoint(unsigned index, float x, float y);
    // Appends a point; nothing at maxPoints.
    void addPoint(float x, float y);
    // Inserts p at index, so that it follows the point at index - 1; index pointCount appends. Larger
    // indexes are refused (assertion handler); nothing at maxPoints.
    void addPointAfter(unsigned index, Point const& p);
    // Removes the point at index (later ones move down); index must be below pointCount.
    void removePoint(unsigned index);
    // Removes the last point; nothing without points.
    void removeLastPoint();
    // Removes the points and the title; id and type stay.
    void clear();

    // Moves every point, or the point at index, by (dx, dy); no clamping. index must be below
    // pointCount.
    void translate(float dx, float dy);
    void translatepoint(int index, float dx, float dy);
    // Moves the point at index by (dx, dy), then clamps x into [min.x, max.x] and y into
    // [min.y, max.y], the lower bound tested first.
    void translatepoint(int index, float dx, float dy, Point const& min, Point const& max);
    // The index of the first of the vertices nearest to p, with that distance in distance; without
    // points 0 and 999999.
    unsigned getClosestPoint(Point const& p, float& distance) const;
    // The mean of the vertices (not a number without points).
    Point getCenterOfMass() const;
    // Doubles the vertices (a midpoint after each, the outline taken as closed); an area of fewer
    // than 3 points is left without points. Left as it is when the doubled list would pass
    // maxPoints.
    void increaseNodes();
    // Keeps about every second vertex, the first and the last always; an area of fewer than 4 points
    // is left without points.
    void decreaseNodes();
    // For a line: whether p lies closer than 0.02 to the polyline; otherwise the crossing rule.
    bool isPointInside(Point const& p) const;

    // Replaces the points by those of the text (id, title and type stay): numbers separated by ",",
    // taken alternately as x and y. Each piece is one decimal number in the "C" form (leading white
    // space, a sign, digits with at most one decimal point, either side of it may be empty, an
    // exponent) that ends exactly at the end of its piece and lies within the float range; any other
    // piece (empty, trailing blanks, letters) is skipped without disturbing the alternation. An x
    // left alone at the end is dropped; nothing is clamped; reading stops at maxPoints points. Never
    // fails as a whole: a text without a number leaves the area free.
    void readPointsFromString(dvr::UString const& text);
    // The points as "x,y,x,y...", each number in fixed notation with two decimals ("0.125" gives
    // "0.12": ties to even on the exact value), no blanks, "-" for negative values; the empty text
    // without points.
    dvr::UString serializePoints() const;

private:
    // The point at index, or null (an assertion) when there is none.
    Point* pointAt(int index);
    std::vector<Point> m_points;
    std::int32_t m_id;
    dvr::UString m_title;
    RoiType m_type = RoiType::Closed;
};

// The distance from p to the nearest edge of the area's outline (for a line without the closing
// edge; a closed area of one point has the one edge from that point to itself), and, when both are
// given, the indexes of that edge's two vertices. The earliest edge wins a tie; 99999 without edges,
// the outputs untouched.
float getShortestDistanceToEdge(ROI const& area, Point const& p, unsigned* first = nullptr, unsigned* second = nullptr);
// The id of the area with points whose outline lies nearest to p, when that distance is at most
// maximum; -1 otherwise. The earlier area wins a tie.
int getNearestAreaFromEdge(std::vector<ROI> const& areas, Point const& p, float maximum);
// The id of the area with points that p lies in (for lines: within 0.02) whose vertices lie nearest
// to p on average; -1 when there is none. The earlier area wins a tie.
int getAreaUnderPoint(std::vector<ROI> const& areas, Point const& p);
// A new 44 x 36 motion grid whose cells hold inside where the cell's centre lies in the area and
// outside elsewhere (all outside for an area without points).
dvrMotion convertROIToMotionMask(ROI const& area, unsigned char inside, unsigned char outside);

} // namespace analytics
