// The trip wire kind.
#include "devices/analytics_trip_wire.h"

#include "devices/analytics_motion_regions.h"
#include "objects/object_type_registry.h"
#include "objects/setting_set.h"
#include "text/message_text.h"
#include "text/text_extraction.h"

#include <wx/intl.h>

#include <algorithm>

namespace analytics {

namespace {

// Turns motion grids into line crossings for the type key registered here. Each full step marks
// moving cells in a fading history, groups the cells into boxed regions, tests the boxes against
// the line's segments and counts the segments newly touched from the wanted side. The steps hand
// over through m_history, m_regions and m_segments, so their order in execute matters. m_actives
// carries the touched segments from one step to the next, which keeps a lingering region from
// counting again.
dvrObject::Registrar<TripWire_Object> const TripWireRegistrar(dvr::US("tripwire"));

// History cells of a moving cell, and the regions' least box.
constexpr std::uint8_t sc_moving = 255;
constexpr int sc_minRegionArea = 5;
constexpr int sc_gridWidth = static_cast<int>(dvrMotionBuffer::s_width);
constexpr int sc_gridHeight = static_cast<int>(dvrMotionBuffer::s_height);

// Segments are matched by id, not by their ends, because those in an IntersectionResult are scaled
// to the grid while those in m_actives are in area coordinates.
bool hasId(std::vector<TripWireSegment> const& segments, std::uint32_t id)
{
    return std::any_of(segments.begin(), segments.end(),
                       [id](TripWireSegment const& segment) { return segment.id == id; });
}

} // namespace

TripWire_Object::TripWire_Object(dvrCore* core) : BaseObject(core, Type::TripWire)
{
    dvrSettingSet& settings = *getSettingSet();
    dvr::UString const group = dvr::US("grp_analytics");
    settings.addToGroup(group, dvr::US("tripwire_historylength"), translated("Motion history length"),
                        translated("The number of frames in the motion history. A larger value increases detection "
                                   "rate, but decreases number of simultaneous detections. A good value is little "
                                   "lower than the frame rate."),
                        {DVR_SLIDER, DVR_VALUE_INT}, {1, 70}, 0);

    dvr::UString const none = translated("No direction");
    dvr::UString const in = dvr::removeTranslationContextU(translated("Direction: In"));
    dvr::UString const out = dvr::removeTranslationContextU(translated("Direction: Out"));
    dvr::UString const tooltip = dvr::UString::fromWX(
        wxString::Format(wxGetTranslation("%s / %s: an event is only generated when motion crosses the line in the "
                                          "selected direction. \n%s: an event is generated when motion crosses the "
                                          "line in either direction."),
                         dvr::quote(in).getWX(), dvr::quote(out).getWX(), dvr::quote(none).getWX()));
    settings.addToGroup(group, dvr::US("tripwire_direction"), translated("Direction"), tooltip,
                        {DVR_CHOICE, DVR_VALUE_STRING});
    // The last argument of each option is the text countCrossings compares, so the two places must
    // change together.
    settings.addOption(dvr::US("tripwire_direction"), none, 0, dvr::US("nodirection"));
    settings.addOption(dvr::US("tripwire_direction"), in, 1, dvr::US("indirection"));
    settings.addOption(dvr::US("tripwire_direction"), out, 2, dvr::US("outdirection"));
    settings.addHidden(dvr::US("tripwire_drawhistory"), DVR_VALUE_INT);

    settings.setI(dvr::US("tripwire_drawhistory"), 0);
    // With 10 the fade step is 255 / 10 = 25: a cell left without motion holds 5 after ten
    // pictures and 0 after the eleventh.
    settings.setI(dvr::US("tripwire_historylength"), 10);
    settings.setS(dvr::US("tripwire_direction"), dvr::US("nodirection"));
}

void TripWire_Object::setParams(dvrMotion const& motion)
{
    m_motion = motion;
}

void TripWire_Object::execute(TripWire_Result& result)
{
    ROI const area = getLinkedArea();
    bool const enabled = isEnabled();
    bool const usable = checkArea(area);
    // Leaving here keeps result, the detection and the touched segments as the last full step left
    // them.
    if (!enabled || !usable || !area.isLine())
        return;
    dvrSettingSet const& settings = *getSettingSet();
    int count = 0;
    {
        std::lock_guard<std::mutex> const regionLocker(m_regionLock);
        // Filled only while empty, so a changed line takes effect after onReset has cleared the
        // old segments.
        if (m_segments.empty())
            buildSegments(area);
        fadeHistory(settings.getI(dvr::US("tripwire_historylength")));
        findRegions();
        std::vector<IntersectionResult> const touched = intersections();
        // Taken only for the counting, so fillActiveSegments need not wait for the work on the
        // grid.
        std::lock_guard<std::mutex> const activeLocker(m_activeLock);
        count = countCrossings(touched, settings.getS(dvr::US("tripwire_direction")));
    }
    result.detected = count > 0;
    // Called after both locks are released.
    setDetected(count);
}

void TripWire_Object::fillActiveSegments(std::vector<TripWireSegment>& segments)
{
    std::lock_guard<std::mutex> const locker(m_activeLock);
    segments.insert(segments.end(), m_actives.begin(), m_actives.end());
}

void TripWire_Object::onReset()
{
    // Waits for a running step to end, and takes the locks in the same order as execute to avoid a
    // deadlock.
    std::lock_guard<std::mutex> const regionLocker(m_regionLock);
    std::lock_guard<std::mutex> const activeLocker(m_activeLock);
    m_regions.clear();
    m_segments.clear();
    m_actives.clear();
    m_history.fill(0);
}

void TripWire_Object::buildSegments(ROI const& area)
{
    std::vector<Point> const& points = area.getPoints();
    // Writing i + 1 < size() avoids the wrap of size() - 1 on an empty list. Three points give
    // segments 0 and 1; the last point is not joined to the first.
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        TripWireSegment segment;
        segment.start = points[i];
        segment.end = points[i + 1];
        segment.normal = normalize(calcNormal(points[i], points[i + 1]));
        // Also the segment's index in m_segments, as the list is empty when this runs;
        // countCrossings looks segments up by it.
        segment.id = static_cast<std::uint32_t>(i);
        m_segments.push_back(segment);
    }
}

void TripWire_Object::fadeHistory(int length)
{
    // A length below 1 (possible through a direct set command) fades at once, as 1 does.
    int const step = 255 / std::max(length, 1);
    unsigned char const* const motion = m_motion ? m_motion->getData() : nullptr;
    for (unsigned i = 0; i < dvrMotionBuffer::s_cells; ++i) {
        std::uint8_t& cell = m_history[i];
        // Without a grid each cell takes the fading branch.
        if (motion != nullptr && motion[i] != 0)
            cell = sc_moving;
        else if (cell != 0)
            cell = cell >= step ? static_cast<std::uint8_t>(cell - step) : 0;
    }
}

void TripWire_Object::findRegions()
{
    m_regions.clear();
    // Labels start at zero in each step, so regions are not followed from picture to picture; only
    // the touched segments are remembered.
    std::array<std::uint8_t, dvrMotionBuffer::s_cells> labels{};
    int x = 0;
    int y = 0;
    while (findConnectedCell(m_history.data(), labels.data(), sc_gridWidth, sc_gridHeight, x, y)) {
        Rect rect = labelRegion(labels.data(), m_history.data(), x, y, sc_gridWidth, sc_gridHeight, 1);
        if (rectArea(rect) < sc_minRegionArea)
            continue;
        // Set before the region is stored, because countCrossings judges the side by this point. A
        // box from x 10 to 13 has its centre at 11.5.
        rect.center = Point((rect.min.x + rect.max.x) * 0.5F, (rect.min.y + rect.max.y) * 0.5F);
        m_regions.push_back(rect);
    }
}

std::vector<TripWire_Object::IntersectionResult> TripWire_Object::intersections() const
{
    std::vector<IntersectionResult> results;
    for (Rect const& region : m_regions) {
        IntersectionResult result;
        result.rect = region;
        for (TripWireSegment const& segment : m_segments) {
            TripWireSegment scaled = segment;
            // Area coordinates are fractions of the picture: an x of 0.5 becomes half of
            // sc_gridWidth. The normal stays unscaled, as only the sign of its product is used
            // later.
            scaled.start = Point(segment.start.x * sc_gridWidth, segment.start.y * sc_gridHeight);
            scaled.end = Point(segment.end.x * sc_gridWidth, segment.end.y * sc_gridHeight);
            if (lineRectIntersection(scaled.start, scaled.end, region))
                result.segments.push_back(scaled);
        }
        // Regions that touch nothing are left out, so countCrossings sees only segments in
        // contact.
        if (!result.segments.empty())
            results.push_back(std::move(result));
    }
    return results;
}

int TripWire_Object::countCrossings(std::vector<IntersectionResult> const& results, dvr::UString const& direction)
{
    // Segments no region touches any more may count again.
    std::erase_if(m_actives, [&results](TripWireSegment const& active) {
        return std::none_of(results.begin(), results.end(),
                            [&active](IntersectionResult const& result) { return hasId(result.segments, active.id); });
    });
    // A text that matches none of the three counts nothing, though touched segments are still
    // marked.
    bool const any = direction == dvr::US("nodirection");
    bool const in = direction == dvr::US("indirection");
    bool const out = direction == dvr::US("outdirection");
    int count = 0;
    for (IntersectionResult const& result : results) {
        for (TripWireSegment const& segment : result.segments) {
            // Holds within one step too: when two regions touch the same segment, the first one in
            // the list decides and the second is passed over.
            if (hasId(m_actives, segment.id))
                continue;
            Point const centre = result.rect.center;
            Point const closest = closestPointOnLine(segment.start, segment.end, centre);
            Point const towards = normalize(Point(closest.x - centre.x, closest.y - centre.y));
            // Negative when the centre lies on the side the normal points to. For a segment from
            // (0,10) to (20,10) the normal is (0,1); a centre at (10,14) gives towards = (0,-1)
            // and side = -1, which counts for "indirection".
            float const side = segment.normal.x * towards.x + segment.normal.y * towards.y;
            // A centre on the segment has no side: it counts only without a direction.
            if (any || (in && side < 0) || (out && side > 0))
                ++count;
            // Marked even when the side was wrong, so a region that goes on to cross over does not
            // count while contact lasts. The copy comes from m_segments because m_actives holds
            // area coordinates.
            m_actives.push_back(m_segments[segment.id]);
        }
    }
    return count;
}

} // namespace analytics
