// Tests of the start-up steps on the core: the local record source follows the core's recording
// database path, the autoplay folder opens as a backup device, and old object names are resolved in
// the settings of cameras, devices, users and listed objects as well as the global ones.
#include "app/core_start_steps.h"

#include "core/tests/console_fixture.h"
#include "core/tests/core_device_fixture.h"
#include "devices/device_backup.h"
#include "objects/setting.h"
#include "records/record_source.h"
#include "testing/case_check.h"
#include "testing/log_capture.h"
#include "testing/temp_folder.h"
#include "users/user.h"

#include <UnitTest++/UnitTestPP.h>

#include <string>

using device_fixture::CoreFixture;

namespace {

// A listed object of a kind of its own.
class Tripwire : public dvrObject {
public:
    Tripwire() : dvrObject(nullptr) {}
    dvr::UString getType() const override { return dvr::US("tripwire"); }
};

std::string const passiveWarning = "No filesystem found, working in passive mode.";

std::size_t backupDevices(dvrCore const& core)
{
    std::size_t count = 0;
    for (dvrSharedObject<dvrDevice> const& device : *core.devices().getDevices())
        count += device.dynamicCast<dvrDevice_backup>() ? 1 : 0;
    return count;
}

} // namespace

SUITE(CoreStartSteps)
{
    TEST_FIXTURE(CoreFixture, TheLocalRecordSourceFollowsTheDatabasePathNotTheStore)
    {
        struct Case {
            char const* databasePath;
            std::size_t sources;
            bool warned;
        } const cases[] = {{"", 0, true}, {"/var/lib/recordings/index.db", 1, false}};
        for (Case const& c : cases) {
            core.removeRecordSources();
            core.setDatabasePath(wxString::FromUTF8(c.databasePath));
            dvr::testing::LogCapture const log;
            // No recording store exists in this process: only the path counts. Twice: still one source.
            dvr::addLocalRecordSource(core);
            dvr::addLocalRecordSource(core);
            dvrSharedObject<std::vector<dvrRecordSource> const> const sources = core.getRecordSources();
            REQUIRE CHECK(sources);
            CHECK_CASE_EQUAL(c.databasePath, c.sources, sources->size());
            if (!sources->empty())
                CHECK_CASE(c.databasePath, sources->front().isLocal());
            CHECK_CASE_EQUAL(c.databasePath, c.warned, log.contains(passiveWarning));
        }
    }

    TEST_FIXTURE(CoreFixture, TheAutoplayFolderOpensAsABackupDeviceWhenItExists)
    {
        dvr::testing::SystemLogin const system;
        dvr::testing::TempFolder resources;
        std::filesystem::create_directories(resources.path() / "autoplay");
        resources.write("autoplay/index.db", "");
        std::filesystem::create_directories(resources.path() / "noindex");
        struct Case {
            char const* folder;
            bool opened;
        } const cases[] = {{"missing", false}, {"noindex", false}, {"autoplay", true}};
        for (Case const& c : cases) {
            dvr::UString const folder = dvr::UString::fromUTF8((resources.path() / c.folder).string());
            std::size_t const before = backupDevices(core);
            CHECK_CASE_EQUAL(c.folder, c.opened, dvr::openAutoplayBackup(core, folder));
            CHECK_CASE_EQUAL(c.folder, before + (c.opened ? 1 : 0), backupDevices(core));
        }
        CHECK(!dvr::openAutoplayBackup(core, dvr::UString()));
        dvrSharedObject<dvrDevice_backup> const backup = core.devices().getDevices()->back().dynamicCast<dvrDevice_backup>();
        REQUIRE CHECK(backup);
        CHECK(backup->getPath() == dvr::UString::fromUTF8((resources.path() / "autoplay").string()));
    }

    TEST_FIXTURE(CoreFixture, OldObjectNamesAreResolvedInEveryKindOfSettings)
    {
        dvr::testing::SystemLogin const system;
        // The target, known by its old name "gate", and one object of each kind holding a link to it.
        dvrSharedObject<dvrDevice> const gate = core.addDevice(dvr::US("board"), dvr::US("gate"));
        REQUIRE CHECK(gate);
        REQUIRE CHECK(gate->getName() != dvr::US("gate"));
        dvrSharedObject<dvrDevice> const board = makeDevice("board");
        dvrSharedObject<dvrCamera> const camera = makeCamera(board, 0, "4d7c3a10-5b2e-4f61-9a88-0c1d2e3f4a5b");
        dvrSharedObject<dvrUser> const user =
            core.getUserManager()->addUser(dvr::US("watcher"), dvr::UString(), dvr::US("watcher"));
        dvrSharedObject<dvrObject> const wire(new Tripwire);
        REQUIRE CHECK(camera && user && core.add(wire));

        struct Holder {
            char const* kind;
            dvrSettingSet* settings;
        } const holders[] = {
            {"global", &globals},
            {"camera", camera->getSettingSet()},
            {"device", board->getSettingSet()},
            {"user", user->getSettingSet()},
            {"listed object", wire->getSettingSet()},
        };
        for (Holder const& holder : holders) {
            holder.settings->addHidden(dvr::US("link"), DVR_VALUE_STRING, DVR_SETTING_OBJECT_LINK);
            holder.settings->setSn(dvr::US("link"), dvr::US("gate"));
        }

        dvr::resolveLegacyObjectLinks(core, &globals);
        for (Holder const& holder : holders)
            CHECK_CASE(holder.kind, holder.settings->getS(dvr::US("link")) == gate->getName());

        // Without global settings the objects are still visited.
        camera->getSettingSet()->setSn(dvr::US("link"), dvr::US("gate"));
        dvr::resolveLegacyObjectLinks(core, nullptr);
        CHECK(camera->getSettingSet()->getS(dvr::US("link")) == gate->getName());
    }
}
