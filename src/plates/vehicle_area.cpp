// The vehicles-in-area tracker of a record source.
#include "plates/vehicle_area.h"

#include <utility>

namespace dvr {

VehicleArea* VehicleArea::create(dvrRecordSource const& source, int mode)
{
    return new VehicleArea(source, mode);
}

VehicleArea::VehicleArea(dvrRecordSource source, int mode) : m_source(std::move(source)), m_mode(mode)
{
}

} // namespace dvr
