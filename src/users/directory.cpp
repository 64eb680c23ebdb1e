// The directory of the users area: its stand-in, its row and the camera test by list.
#include "users/directory.h"

#include "objects/object.h"
#include "users/user.h"

namespace dvr {

namespace {

class DirectoryStandIn final : public Directory {
public:
    std::shared_ptr<dvrGroupManager> groupManagerOf(dvrCore*) override { return nullptr; }
    dvrAbstractUserManager* userManager() override { return nullptr; }
    std::vector<dvrSharedObject<dvrUser>> users() override { return {}; }
    std::vector<dvrSharedObject<dvrObject>> cameras() override { return {}; }
    std::vector<dvrSharedObject<dvrObject>> devices() override { return {}; }
    dvrSharedObject<dvrObject> deviceByType(UString const&) override { return {}; }
    dvrSharedObject<dvrObject> device(UString const&) override { return {}; }
    UString databasePath() override { return {}; }
};

DirectoryStandIn s_directoryStandIn;
ServiceRegistration const s_directoryRegistration = ServiceRegistration::of<Directory>();

} // namespace

Directory& Directory::standIn()
{
    return s_directoryStandIn;
}

bool Directory::isCamera(dvrObject const& object)
{
    // Compares addresses, so another object with the same name does not count as a match.
    for (dvrSharedObject<dvrObject> const& camera : cameras())
        if (camera.operator->() == &object)
            return true;
    return false;
}

// Leaves both vectors as they are, including entries the caller put there before.
void Directory::copyCompatibleObjects(dvrObject const&, std::vector<dvrSharedObject<dvrObject>>&,
                                      std::vector<dvrSharedObject<dvrObject>>&)
{
}

} // namespace dvr
