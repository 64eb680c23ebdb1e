// dvrRecordSearch: a search through recordings, limited to a time window, to cameras and to areas of
// their pictures; and TemporalDirection, the direction of a search in time.
#pragma once

#include "tools/camera_id.h"
#include "tools/time.h"

#include <cstdint>
#include <map>

// The direction in time of a search or seek.
enum TemporalDirection : std::int32_t {
    BACKWARD = 0, // toward earlier times
    FORWARD = 1,  // toward later times
};

// Which time window and cameras a recording search covers and, per camera, which area of the
// picture. The record-search queries of the SQL layer (database/record_search_query.h) turn it into
// their WHERE clauses; rights checks fill its camera map.
//
// A plain value filled on one thread before it is used.
class dvrRecordSearch {
public:
    // The part of one camera's picture the search looks at: the whole picture when restricted is
    // false; otherwise the motion zones set in the two 32-bit masks (mask1 the low half).
    struct SearchArea {
        bool restricted = false;
        std::int32_t mask1 = -1;
        std::int32_t mask2 = -1;

        // The two halves as one 64-bit zone mask, as the index's motion_mask column holds it.
        std::int64_t mask() const
        {
            return static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(mask2)) << 32) |
                                             static_cast<std::uint32_t>(mask1));
        }
        void setMask(std::int64_t mask)
        {
            mask1 = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(mask)));
            mask2 = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(mask) >> 32));
        }
    };

    using CameraMap = std::map<dvrCameraID, SearchArea>;

    CameraMap& getCameras() { return m_cameras; }
    CameraMap const& getCameras() const { return m_cameras; }

    // Start (inclusive); dvrTime(0, 0) means no bound.
    dvrTime m_from{0, 0};
    // End (exclusive); dvrTime(2147483647, 0) means no bound.
    dvrTime m_to{2147483647, 0};

private:
    CameraMap m_cameras;
};
