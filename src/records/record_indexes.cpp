// The stand-in of the record sources' index databases and its registration.
#include "records/record_indexes.h"

namespace dvr {

namespace {

class NoRecordIndexes final : public RecordIndexes {
public:
    void queryStreams(dvrRecordSource const&, std::set<dvrCameraID>&) override {}
};

NoRecordIndexes s_recordIndexesStandIn;
ServiceRegistration const s_recordIndexesRegistration = ServiceRegistration::of<RecordIndexes>();

} // namespace

RecordIndexes& RecordIndexes::standIn()
{
    return s_recordIndexesStandIn;
}

} // namespace dvr
