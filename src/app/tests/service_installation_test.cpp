// The services start-up installs, reached the way the lower areas reach them: dewarpers made, found
// and removed through the console of a real core.
#include "app/service_installation.h"

#include "core/core.h"
#include "dewarp/dewarper.h"
#include "objects/setting_set.h"
#include "runtime/login_state.h"

#include <UnitTest++/UnitTestPP.h>

SUITE(ServiceInstallation)
{

// A core on its own settings as g_core, the installed services, and the system's rights.
struct CoreFixture {
    CoreFixture() { g_core = &core; }
    ~CoreFixture() { g_core = nullptr; }

    dvr::ServiceInstallation const services;
    dvrSettingSet settings;
    dvrCore core{&settings, std::nullopt};
    dvr::LoginState::SystemScope const system;
};

TEST_FIXTURE(CoreFixture, DewarpersAreMadeFoundAndRemovedThroughTheConsole)
{
    for (DewarperType const type : {DEWARPER_FISHEYE, DEWARPER_PANOMORPH}) {
        dvr::UString const target = DewarperTypeToString(type);
        dvrSharedObject<dvrDewarper> const made =
            dvrDewarper::createDewarperForTarget(target, type, DEWARPER_VIEW_SINGLE, DEWARPER_MOUNT_WALL);
        REQUIRE CHECK(made);
        CHECK_EQUAL(type, made->getDewarperType());
        CHECK(core.getObject(made->getName()) == made);
        CHECK_EQUAL(DEWARPER_MOUNT_WALL, made->getDewarperMount());
        CHECK(dvrDewarper::findDewarperForTarget(target) == made);
        CHECK(!dvrDewarper::findDewarperForTarget(dvr::US("elsewhere")));

        dvrDewarper::removeDewarperFromTarget(target);
        CHECK(!core.getObject(made->getName()));
        CHECK(!dvrDewarper::findDewarperForTarget(target));
    }
}

}
