// The permit groups of a record source.
#include "plates/plate_groups.h"

#include <utility>

namespace dvr {

PlateGroups::PlateGroups(dvrRecordSource source) : m_source(std::move(source))
{
}

} // namespace dvr
