// analytics::TripWire_Object: the analytics kind that counts motion crossing a drawn line ("Alert
// line").
#pragma once

#include "devices/analytics_geometry.h"
#include "devices/analytics_object.h"
#include "image/motion_buffer.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

namespace analytics {

// What one run of a trip wire found: whether it counted a crossing (the caller makes it false; only
// a full step writes it).
struct TripWire_Result {
    bool detected = false;
};

// One segment of the line: its ends, its unit normal (for a -> b the vector (a.y - b.y, b.x - a.x)
// over its length, pointing to the right of a -> b in picture coordinates) and its index in the
// line, which is the index of its start point in the area.
struct TripWireSegment {
    Point start;
    Point end;
    Point normal;
    std::uint32_t id = 0;
};

// Type key "tripwire". Created by type key and owned by the object tree; the camera's capture thread
// runs it on the camera's motion data under the camera's container mutex; resets and settings come
// from the command thread; fillActiveSegments may be called from any thread.
//
// It keeps a history of the motion grid in which a moving cell holds 255 and fades by 255 /
// "tripwire_historylength" per picture without motion. Regions of connected history cells whose box
// covers at least 5 cells are the moving things; a segment of the linked line (an area of the line
// type) that a region newly touches counts as a crossing, once, when the region's centre lies on the
// side "tripwire_direction" asks for: "indirection" the side the normal points to, "outdirection"
// the other one, "nodirection" either. A segment counts again only after a picture in which no
// region touched it. The line's segments are built on the first full step and kept until a reset.
//
// Lock order: m_regionLock before m_activeLock.
class TripWire_Object : public BaseObject {
public:
    explicit TripWire_Object(dvrCore* core = nullptr);

    // The camera's motion data of this step; no grid when the camera has none.
    void setParams(dvrMotion const& motion);
    // One step over the motion given last, while enabled and linked to a line area that has points;
    // otherwise nothing changes (the history neither grows nor fades). A full step sets the
    // detection to the number of crossings it counted and the record to whether there were any. A
    // motion handle without a grid counts as no motion; a line of one point has no segments; a
    // history length below 1 counts as 1.
    void execute(TripWire_Result& result);
    // Appends the segments regions are touching now, in area coordinates.
    void fillActiveSegments(std::vector<TripWireSegment>& segments);

protected:
    // Forgets the history, the segments and the touched segments.
    void onReset() override;

private:
    // One region and the segments (scaled to grid cells) it touches.
    struct IntersectionResult {
        std::vector<TripWireSegment> segments;
        Rect rect;
    };

    void buildSegments(ROI const& area);
    void fadeHistory(int length);
    void findRegions();
    std::vector<IntersectionResult> intersections() const;
    int countCrossings(std::vector<IntersectionResult> const& results, dvr::UString const& direction);

    dvrMotion m_motion;      // capture thread only
    std::mutex m_regionLock; // guards the three below; held for a whole step
    std::array<std::uint8_t, dvrMotionBuffer::s_cells> m_history{};
    std::vector<TripWireSegment> m_segments; // area coordinates
    std::vector<Rect> m_regions;             // grid cells, with their centres
    std::mutex m_activeLock;                 // guards the one below
    std::vector<TripWireSegment> m_actives;  // area coordinates
};

} // namespace analytics
