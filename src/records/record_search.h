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
    // The part of one camera's picture the search looks at: every frame of the stream when areaSearch
    // is false; otherwise only frames whose motion zones share a set bit with searchArea (one bit per
    // zone of the 8 x 8 grid, as the index's motion_mask column holds them; -1 is the whole picture).
    struct SearchArea {
        bool areaSearch = false;
        std::int64_t searchArea = -1;
    };

    using CameraMap = std::map<dvrCameraID, SearchArea>;

    CameraMap& getCameras() { return m_cameras; }
    CameraMap const& getCameras() const { return m_cameras; }

    // Start (inclusive); dvrTime(0, 0) means no bound.
    dvrTime begin{0, 0};
    // End (exclusive); dvrTime(2147483647, 0) means no bound.
    dvrTime end{2147483647, 0};

private:
    CameraMap m_cameras;
};
