// The stand-in of the running store, its registration and the scope that installs a test's store.
#include "store/running_store.h"

#include "store/file_system.h"

namespace dvr {

namespace {

class NoRunningStore final : public RunningStore {
public:
    dvrFileSystem* store() override { return nullptr; }
    std::unique_ptr<dvrFileSystem> release() override { return nullptr; }
};

NoRunningStore s_runningStoreStandIn;
ServiceRegistration const s_runningStoreRegistration = ServiceRegistration::of<RunningStore>();

} // namespace

RunningStore& RunningStore::standIn()
{
    return s_runningStoreStandIn;
}

dvrFileSystem* runningStore()
{
    return service<RunningStore>().store();
}

std::unique_ptr<dvrFileSystem> RunningStoreScope::release()
{
    m_store = nullptr;
    return nullptr;
}

} // namespace dvr
