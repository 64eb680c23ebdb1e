// The stand-in of the recording store's services and their registration.
#include "store/spaces/recording_store_services.h"

namespace {

class NoRecordingStore final : public RecordingStoreServices {
public:
    dvr::UString initialIndexSchema() override { return {}; }
    dvr::UString databasePath() override { return {}; }
    void setDatabasePath(dvr::UString const&) override {}
    void applyStoreLayout(dvrFileSystemPointer const*) override {}
    void checkDatabaseCondition() override {}
    void addLocalRecordSource() override {}
};

dvr::ServiceRegistration const registration = dvr::ServiceRegistration::of<RecordingStoreServices>();

} // namespace

RecordingStoreServices& RecordingStoreServices::standIn()
{
    static NoRecordingStore none;
    return none;
}
