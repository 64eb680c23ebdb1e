// The daemon's recording store: applying the recording spaces makes the main store under the capture
// root of the installation settings file, where it records at once, and later applications keep it;
// the plate days the store reads from the global settings.
#include "app/recording_store.h"

#include "app/globals.h"
#include "app/installation_file.h"
#include "app/service_installation.h"
#include "core/core.h"
#include "database/db_query.h"
#include "database/db_sql.h"
#include "database/recording_index_path.h"
#include "home_installation.h"
#include "objects/setting_set.h"
#include "runtime/login_state.h"
#include "store/file_system.h"
#include "store/spaces/data_size.h"
#include "store/spaces/recording_space_container.h"
#include "testing/case_check.h"
#include "testing/eventually.h"
#include "users/installation_settings.h"

#include <UnitTest++/UnitTestPP.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

using dvr::UString;

namespace {

// The daemon's services over a core of its own, in a home installation whose installation settings
// file names a capture root under the home; the main store it makes is stopped and deleted at the end.
struct DaemonStoreFixture {
    DaemonStoreFixture()
    {
        std::filesystem::create_directories(std::filesystem::path(home.installationFile()).parent_path());
        std::ofstream(home.installationFile()) << "captureroot=" << captureRoot << "\n";
        ::chmod(home.installationFile().c_str(), 0600);
        std::filesystem::create_directories(captureRoot);
        g_core = &core;
    }
    ~DaemonStoreFixture()
    {
        store.release();
        g_core = nullptr;
        dvr::RecordingIndexPath::instance().set(previousIndex);
        dvr::InstallationSettings::instance().restoreDefaults();
    }

    // Applies one space "a" of 1 GiB that holds the index database.
    static void applySpaces()
    {
        RecordingSpaceContainer spaces;
        spaces.add(dvr::US("a"), {}, true, DataSize(1, DataSize::Giga));
        spaces.applyToSettings();
    }

    UString const previousIndex = dvr::RecordingIndexPath::instance().get();
    dvr::testing::HomeInstallation home;
    std::string const captureRoot = home.home() + "/capture";
    dvr::ServiceInstallation const services;
    // Small pools and a one-second inserter cycle.
    dvr::DaemonRecordingStore store{dvrStoreOptions{64, 533725184, 1, 0, false, {}, 0}};
    dvr::ScopedService<RecordingStoreServices> const storeInstalled{&store};
    dvr::ScopedService<dvr::RunningStore> const runningInstalled{&store};
    dvrSettingSet settings;
    dvrCore core{&settings, std::nullopt};
    dvr::LoginState::SystemScope const system;
};

dvrFileQueueData frame(std::uint32_t length, std::int32_t secs)
{
    dvrFileQueueData data;
    data.head.length = length;
    data.head.flags = dvrImageHeader::KEY;
    data.head.codec = {'H', '2', '6', '4'};
    data.time = dvrTime(secs, 0);
    data.camera = dvrCameraID(3, 1);
    return data;
}

// Waits until the writer has put the store's cursor at position, then until the inserter has
// committed what the writer handed over.
bool waitForIndex(dvrFileSystem& store, std::uint32_t position)
{
    return dvr::testing::eventually("the store's cursor at " + std::to_string(position),
                                    [&] { return store.getFileSystemPointerCopy().current_pos == position; }) &&
           store.flushDbQueue() && store.flushDbQueue();
}

std::size_t datumRows(std::string const& index)
{
    auto db = dvrDB_sql::doCreate(dvrDBPurpose::BackupIndex, UString(SQLITE3_DATABASE_TYPE), UString::fromUTF8(index),
                                  false, false);
    dvrDBCustomQuery query{dvr::US("SELECT * FROM Datum")};
    return db && db->executeQuery(query) ? query.getRows().size() : 0;
}

} // namespace

SUITE(DaemonRecordingStore)
{
    TEST_FIXTURE(DaemonStoreFixture, TheFirstApplyMakesTheMainStoreUnderTheCaptureRootWhichRecordsThere)
    {
        UString error;
        REQUIRE CHECK(dvr::loadInstallationSettings(error));
        applySpaces();
        REQUIRE CHECK(dvr::runningStore() != nullptr);
        std::string const index = captureRoot + "/a/index.db";
        CHECK_EQUAL(index, core.getDatabasePath().ToStdString());

        std::vector<unsigned char> const bytes(1000, 0x5A);
        dvrTime const now = dvrTime::now();
        CHECK(dvr::runningStore()->pushFile(bytes.data(), frame(1000, now.secs())));
        CHECK(waitForIndex(*dvr::runningStore(), 1252));
        CHECK_EQUAL(1u, datumRows(index));
        std::error_code ignored;
        CHECK_EQUAL(1252u, std::filesystem::file_size(captureRoot + "/a/vlx0000.tt", ignored));

        // Applying the spaces again keeps the running store, which records on behind its first frame.
        dvrFileSystem const* const first = dvr::runningStore();
        applySpaces();
        CHECK(dvr::runningStore() == first);
        CHECK(dvr::runningStore()->pushFile(bytes.data(), frame(1000, now.secs() + 1)));
        CHECK(waitForIndex(*dvr::runningStore(), 2504));
        CHECK_EQUAL(2u, datumRows(index));
        CHECK_EQUAL(2504u, std::filesystem::file_size(captureRoot + "/a/vlx0000.tt", ignored));
    }

    TEST(PlateDaysNeedThePlateFeaturesAndTheirLimitSwitchedOn)
    {
        dvrSettingSet settings;
        for (char const* key : {"showanprcontrols", "anpr_maxplatedaysenabled", "anpr_maxplatedays"})
            settings.addHidden(UString::fromUTF8(key), DVR_VALUE_INT);
        struct Case {
            char const* name;
            int shown;
            int enabled;
            int days;
            int expected;
        } const cases[] = {
            {"all on", 1, 1, 30, 30},
            {"plate features hidden", 0, 1, 30, 0},
            {"limit switched off", 1, 0, 30, 0},
            {"no days", 1, 1, 0, 0},
            {"negative days keep everything", 1, 1, -5, 0},
        };
        dvr::ServiceInstallation const services;
        dvr::DaemonStoreSettings store;
        CHECK_EQUAL(0, store.maxPlateDays()); // no global settings
        g_settings = &settings;
        for (Case const& c : cases) {
            settings.setI(dvr::US("showanprcontrols"), c.shown);
            settings.setI(dvr::US("anpr_maxplatedaysenabled"), c.enabled);
            settings.setI(dvr::US("anpr_maxplatedays"), c.days);
            CHECK_CASE_EQUAL(c.name, c.expected, store.maxPlateDays());
        }
        g_settings = nullptr;
    }
}
