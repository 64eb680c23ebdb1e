// dvrRecordSearch: a search through recordings, limited to cameras and to areas of their pictures.
#pragma once

#include "tools/camera_id.h"

#include <cstdint>
#include <map>

// Which cameras a recording search covers and, per camera, which area of the picture.
//
// FIXME: the playback subsystem completes the search (time range, running it against the index);
// until then it is the camera map that rights checks fill.
//
// A plain value filled on one thread before it is used.
class dvrRecordSearch {
public:
    // The part of one camera's picture the search looks at: the whole picture when restricted is
    // false; otherwise the cells set in the two 32-bit masks.
    struct SearchArea {
        bool restricted = false;
        std::int32_t mask1 = -1;
        std::int32_t mask2 = -1;
    };

    using CameraMap = std::map<dvrCameraID, SearchArea>;

    CameraMap& getCameras() { return m_cameras; }
    CameraMap const& getCameras() const { return m_cameras; }

private:
    CameraMap m_cameras;
};
