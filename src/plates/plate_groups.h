// dvr::PlateGroups: the permit groups of licence plates kept for one record source.
#pragma once

#include "records/record_source.h"

namespace dvr {

// The permit groups (lists of plates allowed in, with their validity) of one record source. The core
// makes one per record source on first request and deletes it in its destructor.
//
// FIXME: licence-plate recognition fills in the groups and their periodic refresh on the core's
// main-loop notification; until then there are no groups.
class PlateGroups {
public:
    explicit PlateGroups(dvrRecordSource source);
    virtual ~PlateGroups() = default;
    PlateGroups(PlateGroups const&) = delete;
    PlateGroups& operator=(PlateGroups const&) = delete;

    dvrRecordSource const& getSource() const { return m_source; }

private:
    dvrRecordSource const m_source;
};

} // namespace dvr
