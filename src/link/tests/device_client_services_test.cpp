// Tests of what a link to another recorder asks of the core through the installed device services:
// the record source and the cameras of its own core as its connection comes and goes.
#include "link/device_client.h"

#include "devices/device_services.h"
#include "devices/tests/two_cores_fixture.h"
#include "objects/setting_set.h"

#include <UnitTest++/UnitTestPP.h>

#include <string>
#include <vector>

namespace {

using two_cores_fixture::Fixture;

// A connected link object that stands in for a socket and a thread.
class ConnectedStandIn : public dvrConnection {
public:
    ConnectedStandIn() : dvrConnection(State::Connected) {}
    bool isConsistent() const override { return true; }
};

dvrSharedObject<dvrConnection> connection()
{
    return dvrSharedObject<dvrConnection>(new ConnectedStandIn);
}

} // namespace

SUITE(DeviceClientServices)
{
    TEST_FIXTURE(Fixture, LinksChangeTheRecordSourcesAndCamerasOfTheirOwnCore)
    {
        dvrSharedObject<dvrDevice_client> const link(new dvrDevice_client(&b, dvrDevice_client::Mode::Ordinary));
        link->setUUID(dvrObject::generateUUID());
        std::string const name = link->getName().getUTF8();

        // Only a change between connected and not connected reaches the core.
        link->setConnection(connection());
        link->setConnection(connection());
        link->getSettingSet()->setI(dvr::US("disconnect"), 1);
        link->getSettingSet()->setI(dvr::US("disconnect"), 1);
        // The link's record source by its text form: the device name, ":" and "/index.db".
        std::vector<std::string> const expected{"add b " + name + ":/index.db", "remove b " + name + ":/index.db",
                                                "delcameras b " + name};
        CHECK(expected == services.calls);

        // A link without a core only changes its connection.
        services.calls.clear();
        dvrDevice_client loose(nullptr, dvrDevice_client::Mode::Ordinary);
        loose.setConnection(connection());
        loose.getSettingSet()->setI(dvr::US("disconnect"), 1);
        CHECK(loose.getConnectionState() == dvrConnection::State::Disconnected);
        CHECK(services.calls.empty());
    }
}
