// The stand-in of the time lookups: no record source can be read.
#include "records/time_lookups.h"

namespace dvr {

namespace {

class TimeLookupsStandIn final : public TimeLookups {
public:
    std::unique_ptr<TimeLookupReader> open(dvrRecordSource const&) override { return nullptr; }
};

TimeLookupsStandIn s_timeLookupsStandIn;
ServiceRegistration const s_timeLookupsRegistration = ServiceRegistration::of<TimeLookups>();

} // namespace

TimeLookups& TimeLookups::standIn()
{
    return s_timeLookupsStandIn;
}

} // namespace dvr
