// dvr::SqlViewIndex: the playback views' access to the frame rows and frame caches of record sources,
// over the SQL layer.
#pragma once

#include "playback/view_index.h"

namespace dvr {

// Opens a source's index database (createRecordSourceDB) and reads its frame rows with one Datum query
// per refill; the frame cache is the source's own (dvrRecordSource::getFrameCache). Installed by
// start-up; stateless, any thread.
class SqlViewIndex final : public ViewIndex {
public:
    std::unique_ptr<Connection> open(dvrRecordSource const& source) override;
    dvrSharedObject<dvrFrameCache const> frameCache(dvrRecordSource const& source) override;
};

} // namespace dvr
