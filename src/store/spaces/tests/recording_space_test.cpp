// Tests of the recording spaces: measuring and reserving in whole pages, the set read from and
// written to the settings and applied, the problems found with their texts and fixes, and the
// solutions that create databases and destroy unused page files.
#include "database/db_query.h"
#include "database/db_sql.h"
#include "database/recording_index_path.h"
#include "objects/setting_set.h"
#include "objects/tests/core_services_fake.h"
#include "runtime/login_state.h"
#include "store/file_system_pointer.h"
#include "store/spaces/fs_operations.h"
#include "store/spaces/legacy_drive_list.h"
#include "store/spaces/recording_space.h"
#include "store/spaces/recording_space_container.h"
#include "store/spaces/recording_store_services.h"
#include "store/spaces/storage_problems.h"
#include "store/spaces/storage_solutions.h"
#include "testing/case_check.h"
#include "testing/log_capture.h"
#include "testing/temp_folder.h"
#include "tools/installation_layout.h"

#include <UnitTest++/UnitTest++.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

using dvr::UString;
namespace fs = std::filesystem;

namespace {

constexpr std::int64_t GiB = std::int64_t{1} << 30;
constexpr std::int64_t page = RecordingSpace::pageBytes;

// The store as the spaces see it: a Datum table for new databases, the path and layout remembered.
class FakeStore : public RecordingStoreServices {
public:
    UString initialIndexSchema() override
    {
        return "CREATE TABLE Datum(id INTEGER PRIMARY KEY, phys_partition TEXT, phys_fn INTEGER);";
    }
    UString databasePath() override { return path; }
    void setDatabasePath(UString const& newPath) override
    {
        path = newPath;
        dvr::RecordingIndexPath::instance().set(newPath);
    }
    void applyStoreLayout(dvrFileSystemPointer const* newLayout) override
    {
        layout = newLayout ? std::optional(*newLayout) : std::nullopt;
        ++applied;
    }
    void checkDatabaseCondition() override {}
    void addLocalRecordSource() override { ++sources; }

    UString path;
    std::optional<dvrFileSystemPointer> layout;
    int applied = 0;
    int sources = 0;
};

// A capture root of its own under a temporary folder, a fake store, and the recording-space slots
// of the global settings.
class SpacesFixture {
public:
    SpacesFixture() : m_previous(dvr::installationLayout())
    {
        dvr::InstallationLayout layout = m_previous;
        layout.stateRoot = UString::fromUTF8(m_root.path().string());
        dvr::setInstallationLayout(layout);
        settings.addHidden("usenewrecordingspacesettings", DVR_VALUE_INT);
        for (int slot = 0; slot < 26; ++slot) {
            settings.addHidden(UString::fromUTF8("recordingspaceid" + std::to_string(slot)), DVR_VALUE_STRING);
            settings.addHidden(UString::fromUTF8("recordingspacesize" + std::to_string(slot)), DVR_VALUE_INT);
            settings.addHidden(UString::fromUTF8("recordingspaceisdb" + std::to_string(slot)), DVR_VALUE_INT);
        }
    }
    ~SpacesFixture()
    {
        dvr::RecordingIndexPath::instance().set(UString());
        dvr::setInstallationLayout(m_previous);
    }

    static fs::path folder(char const* id) { return fs::path(RecordingSpace::path(UString::fromUTF8(id)).getUTF8()); }
    static void touch(fs::path const& file, std::size_t bytes = 1)
    {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << std::string(bytes, 'x');
    }
    static void pageFiles(char const* id, int count)
    {
        for (int n = 0; n < count; ++n) {
            char name[32];
            std::snprintf(name, sizeof name, "vlx%04d.tt", n);
            touch(folder(id) / name, 10);
        }
    }
    void slot(int n, char const* id, int gigabytes, bool database = false)
    {
        settings.setSn(UString::fromUTF8("recordingspaceid" + std::to_string(n)), UString::fromUTF8(id));
        settings.setIn(UString::fromUTF8("recordingspacesize" + std::to_string(n)), gigabytes);
        settings.setIn(UString::fromUTF8("recordingspaceisdb" + std::to_string(n)), database ? 1 : 0);
    }
    std::string id(int n) const { return settings.getS(UString::fromUTF8("recordingspaceid" + std::to_string(n))).getUTF8(); }
    int size(int n) const { return settings.getI(UString::fromUTF8("recordingspacesize" + std::to_string(n))); }

    objects_fixture::WithoutCore const withoutCore;
    dvr::Installed<RecordingStoreServices, FakeStore> store;
    dvrSettingSet settings;

private:
    dvr::testing::TempFolder m_root;
    dvr::InstallationLayout const m_previous;
};

std::vector<std::string> labels(std::vector<dvrSharedObject<Problem>> const& problems)
{
    std::vector<std::string> result;
    for (auto const& problem : problems)
        result.push_back(problem->shortDescription().getUTF8());
    return result;
}

int countRows(UString const& file)
{
    auto const database = dvrDB_sql::doCreate(dvrDBPurpose::BackupIndex, UString("sqlite3"), file, false, false);
    dvrDBCustomQuery count("SELECT COUNT(*) AS n FROM Datum");
    if (!database.isValid() || !database->executeQuery(count) || count.getRows().empty())
        return -1;
    return std::stoi(count.getRows()[0].get("n").getUTF8());
}

} // namespace

SUITE(RecordingSpaces)
{
    TEST(LegacyDriveListsGiveLetterAndSize)
    {
        dvr::testing::TempFolder folder;
        using Drives = std::vector<std::pair<char, int>>;
        struct Case {
            char const* name;
            std::string text;
            Drives drives;
        } const cases[] = {
            {"pairs", "a 100\nB\t200\r\n", {{'a', 100}, {'b', 200}}},
            {"long tokens skipped", "ab 5 c 7", {{'c', 7}}},
            {"letter at the end", "d 1 e", {{'d', 1}}},
            {"not a number", "f x", {{'f', 0}}},
            {"digits are no letter", "1 2", {}},
            {"the size token is used up", "a b 5", {{'a', 0}}},
        };
        for (Case const& test : cases) {
            auto const file = folder.write("vorelt.drv", test.text);
            CHECK_CASE(test.name, test.drives == loadDrvSettings(UString::fromUTF8(file.string())));
        }
        CHECK(loadDrvSettings(UString::fromUTF8(folder.file("none.drv").string())).empty());
    }

    TEST(PagesAndSizesConvertInWholePages)
    {
        struct Case {
            int pages;
            std::int64_t gigabytes;
        } const sizes[] = {{0, 0}, {10, 5}, {-10, -5}, {1024, 512}, {1073741824, 536870912}};
        for (Case const& test : sizes)
            CHECK_CASE_EQUAL(test.pages, test.gigabytes, RecordingSpace::pagesSize(test.pages).toGigabytes());
        CHECK_EQUAL(20, RecordingSpace::toPages(DataSize(10, DataSize::Giga)));
        CHECK_EQUAL(2097152, RecordingSpace::toPages(DataSize(1048576, DataSize::Giga)));
        CHECK_EQUAL(1, RecordingSpace::toPages(DataSize(700, DataSize::Mega)));
        CHECK_EQUAL(-1, RecordingSpace::toPages(DataSize(-700, DataSize::Mega)));

        struct Step {
            char const* current;
            char const* target;
            char const* result;
        } const steps[] = {{"", "", "/"},         {"", "/", "/"},   {"", "link", "/link"},
                           {"", "/path/path", "/path/path"}, {"", "path/", "/path/"},
                           {"/a/b/c", "d", "/a/b/d"}, {"/a/b", "/x", "/x"}};
        for (Step const& step : steps)
            CHECK_CASE_EQUAL(step.result, std::string(step.result),
                       RecordingSpace::dereferenceStep(UString::fromUTF8(step.current), UString::fromUTF8(step.target)).getUTF8());
    }

    TEST_FIXTURE(SpacesFixture, ReservationsAreWholePagesWithinWhatTheDiskOffers)
    {
        RecordingSpaceContainer container;
        RecordingSpace database(&container, "0", true, "/somewhere", DataSize(500, DataSize::Giga),
                                new MockFS(1000 * GiB, 512 * GiB, true, true));
        CHECK_EQUAL(500 * GiB, database.spaceReserved().toBytes());
        CHECK_EQUAL(std::int64_t{522268023194}, database.maxAvailableForRecordings().toBytes());
        CHECK(database.databaseExists() && database.exists() && !database.isMaxReserved());

        RecordingSpace odd(&container, "b", false, "/x", DataSize(700, DataSize::Mega), new MockFS(0, 10 * GiB, true, true));
        CHECK_EQUAL(page, odd.spaceReserved().toBytes());
        odd.reserveSpace(DataSize(-1, DataSize::Giga));
        CHECK(odd.isNothingReserved());
        odd.reserveSpace(DataSize(100, DataSize::Giga));
        CHECK_EQUAL(10 * GiB, odd.spaceReserved().toBytes());
        odd.reserveMax();
        CHECK(odd.isMaxReserved());
        odd.reserveSpace(DataSize(1, DataSize::Giga));
        CHECK(!odd.isMaxReserved());

        RecordingSpace missing(&container, "0", false, "", DataSize(), new MockFS(0, 0, false, false));
        CHECK_EQUAL(0, missing.maxAvailableForRecordings().toBytes());
        CHECK(missing.isNothingReserved() && !missing.exists() && !missing.databaseExists());

        // A nearly full database disk while the others reserve much: the maximum stays at 0.
        auto* other = new RecordingSpace(&container, "c", false, "/y", DataSize(), new MockFS(0, 1000 * GiB, true, true));
        container.add(RecordingSpaceContainer::Space(other));
        other->reserveSpace(DataSize(1000, DataSize::Giga));
        RecordingSpace full(&container, "d", true, "/z", DataSize(), new MockFS(0, GiB, true, true));
        CHECK_EQUAL(0, full.maxAvailableForRecordings().toBytes());
    }

    TEST_FIXTURE(SpacesFixture, PageFilesAreMeasuredAndUnusedOnesReported)
    {
        pageFiles("a", 10);
        touch(folder("a") / "notes.txt");
        RecordingSpaceContainer container;
        RecordingSpace space(&container, "a", false, RecordingSpace::path("a"), DataSize(), new MockFS(0, 100 * GiB, true, true));
        CHECK_EQUAL(100, space.spaceUsed().toBytes());
        CHECK_EQUAL(10, space.getNumOfPageFiles());
        CHECK_EQUAL(std::int64_t{4831838208}, space.spacePotentiallyUsed().toBytes());

        space.reserveSpace(RecordingSpace::pagesSize(8));
        CHECK(labels(space.problems()) == std::vector<std::string>{"Unused files"});
        std::vector<dvrSharedObject<Solution>> const solutions = space.problems().at(0)->solutions();
        REQUIRE CHECK_EQUAL(2u, solutions.size());
        CHECK_EQUAL("Activate unused pages", solutions[0]->shortDescription().getUTF8());
        CHECK(!solutions[0]->isDestructive() && solutions[1]->isDestructive());
        CHECK(solutions[0]->execute());
        CHECK_EQUAL(10 * page, space.spaceReserved().toBytes());
        space.updateProblems();
        CHECK(!space.hasUnresolvedProblems());
    }

    TEST_FIXTURE(SpacesFixture, PartitionIsTheLongestMountPointButNeverRootfs)
    {
        dvr::testing::TempFolder mounts;
        fs::create_directories(folder("a"));
        std::string const root = folder("a").parent_path().string();
        auto const table = mounts.write("mounts", "rootfs / rootfs rw 0 0\n/dev/sda1 / ext4 rw 0 0\n/dev/sdb1 " + root +
                                                      " ext4 rw 0 0\n/dev/sdc1 " + root + "/ab ext4 rw 0 0\n");
        UString const previous = RecordingSpace::setMountTable(UString::fromUTF8(table.string()));
        RecordingSpaceContainer container;
        RecordingSpace below(&container, "a", false, RecordingSpace::path("a"), DataSize(), nullptr);
        RecordingSpace elsewhere(&container, "t", false, UString::fromUTF8(mounts.path().string()), DataSize(), nullptr);
        RecordingSpace missing(&container, "m", false, "/no/such/folder", DataSize(), nullptr);
        CHECK_EQUAL("/dev/sdb1", below.partition().getUTF8());
        CHECK_EQUAL("/dev/sda1", elsewhere.partition().getUTF8());
        CHECK_EQUAL("", missing.partition().getUTF8());
        RecordingSpace::setMountTable(previous);
    }

    TEST_FIXTURE(SpacesFixture, TheSetIsReadFromAndWrittenToTheSettings)
    {
        fs::create_directories(folder("a"));
        slot(0, "c", 228);
        slot(1, "1x", 5);
        slot(2, "Ab", 5);
        slot(3, "abc", 61, true);
        slot(4, "e", -5);
        slot(6, "z", 1);
        std::unique_ptr<RecordingSpaceContainer> const spaces(RecordingSpaceContainer::fromSettings(settings));
        REQUIRE CHECK_EQUAL(3u, spaces->size());
        CHECK_EQUAL("a", spaces->at(0)->id().getUTF8());
        CHECK(spaces->at(0)->isDatabaseDir());
        CHECK_EQUAL("c", spaces->at(1)->id().getUTF8());
        CHECK(spaces->at(2)->isNothingReserved() && !spaces->at(2)->isMaxReserved());
        CHECK(!spaces->recordingSpace("z").isValid());
        CHECK_THROW(spaces->at(3), std::out_of_range);
        CHECK(!spaces->isModified());

        spaces->remove("e");
        spaces->applyToSettings();
        CHECK_EQUAL("a", id(0));
        CHECK_EQUAL("c", id(1));
        CHECK_EQUAL("", id(2));
        CHECK_EQUAL("", id(3));
        CHECK_EQUAL(1, settings.getI("usenewrecordingspacesettings"));
        CHECK_EQUAL(1, store.applied);
        CHECK_EQUAL(1, store.sources);
        CHECK_EQUAL(RecordingSpace::path("a").getUTF8() + "/index.db", store.path.getUTF8());
        CHECK(fs::exists(folder("a") / "index.db"));

        // Neither reserves (the folders have no disk behind a reservation) but "a" holds the database.
        REQUIRE CHECK(store.layout.has_value());
        CHECK_EQUAL(2, store.layout->count);
        CHECK_EQUAL('a', store.layout->partitions[0].letter);
        CHECK_EQUAL('c', store.layout->partitions[1].letter);
    }

    TEST_FIXTURE(SpacesFixture, ASizeThatIsNotWholeGigabytesIsWrittenTruncated)
    {
        RecordingSpaceContainer container(&settings);
        auto const space = container.add("b", "", true);
        REQUIRE CHECK(space.isValid());
        space->reserveSpace(DataSize(1536, DataSize::Mega));
        CHECK_EQUAL(3 * page, space->spaceReserved().toBytes());
        container.applyToSettings();
        CHECK_EQUAL(1, size(0));
        CHECK(container.isModified());

        space->reserveMax();
        container.applyToSettings();
        CHECK_EQUAL(-1, size(0));
        CHECK(!container.isModified());
    }

    TEST_FIXTURE(SpacesFixture, ASpaceItsDiskCannotHoldIsNamedWhenApplied)
    {
        fs::create_directories(folder("a"));
        RecordingSpaceContainer container(&settings);
        // 1 GiB reserved on a disk with 64 MiB free: nothing is made ahead, so only the apply can tell.
        container.add(RecordingSpaceContainer::Space(new RecordingSpace(&container, "a", false, UString::fromUTF8(folder("a").string()),
                                                                        DataSize(1, DataSize::Giga),
                                                                        new MockFS(GiB, 64 << 20, true, true))));
        dvr::testing::LogCapture log;
        container.applyToSettings();
        CHECK(log.contains("reserves 1024 MiB, but its disk can give it only 64 MiB"));
    }

    TEST_FIXTURE(SpacesFixture, UnsafeIdsAndPathsAreRefused)
    {
        RecordingSpaceContainer container;
        char const* const paths[] = {"/tmp/../etc", "..", "/tmp/a\nb", "/tmp/\x7f"};
        for (char const* path : paths)
            CHECK_CASE_EQUAL(path, false, container.add("a", UString::fromUTF8(path), false).isValid());
        CHECK(!container.add("..", "", false).isValid());
        CHECK(!container.add("a/b", "", false).isValid());
        CHECK(container.empty());
    }

    TEST_FIXTURE(SpacesFixture, ApplyingRemovesStrayFilesAndRemovedFolders)
    {
        char const* const kept[] = {"vlx0001.tt", "vlx12345.tt", "index.db", "index.db-wal", "event.db",
                                    "logs.db-shm", "timelookup3600.db", "index.db.bak2", ".hidden"};
        char const* const removed[] = {"vlx001.tt", "vlx123456.tt", "notes.txt", "timelookupx.db"};
        for (char const* name : kept)
            touch(folder("a") / name);
        for (char const* name : removed)
            touch(folder("a") / name);
        fs::create_directories(folder("a") / "sub");
        touch(folder("b") / "vlx0000.tt");

        RecordingSpaceContainer container(&settings);
        container.add("a", "", true);
        container.add("b", "", false);
        CHECK(container.remove("b"));
        CHECK(container.isSetToBeDeleted("b"));
        container.applyToSettings();

        for (char const* name : kept)
            CHECK_CASE_EQUAL(name, true, fs::exists(folder("a") / name));
        for (char const* name : removed)
            CHECK_CASE_EQUAL(name, false, fs::exists(folder("a") / name));
        CHECK(fs::is_directory(folder("a") / "sub"));
        CHECK(!fs::exists(folder("b")));
    }

    TEST_FIXTURE(SpacesFixture, FoldersOnDiskOutsideTheSetAreOfferedAndReported)
    {
        fs::create_directories(folder("a"));
        fs::create_directories(folder("b"));
        RecordingSpaceContainer container;
        container.add(RecordingSpaceContainer::Space(
            new RecordingSpace(&container, "b", true, RecordingSpace::path("b"), DataSize(), nullptr)));
        container.add(RecordingSpaceContainer::Space(
            new RecordingSpace(&container, "c", false, RecordingSpace::path("c"), DataSize(), nullptr)));
        container.remove("b");

        std::vector<UString> const available = container.availableSpaces();
        REQUIRE CHECK_EQUAL(24u, available.size());
        CHECK_EQUAL("b", available[0].getUTF8());
        CHECK_EQUAL("d", available[1].getUTF8());
        std::vector<UString> const stray = container.existingCaptureDirsNotInSettings();
        REQUIRE CHECK_EQUAL(2u, stray.size());

        container.updateProblems();
        std::vector<dvrSharedObject<Problem>> const problems = container.problems();
        CHECK(labels(problems) == (std::vector<std::string>{"Unconfigured storage unit", "Storage set to be removed",
                                                            "Database location not set"}));
        CHECK_EQUAL(9, problems[0]->priority());
        CHECK_EQUAL("Storage unit in the folder `" + folder("b").string() + "' is set to be removed.",
                    problems[1]->description().getUTF8());
        CHECK_EQUAL("Revert the removal", problems[1]->solutions().at(0)->shortDescription().getUTF8());

        // Taking the removal back puts "b" into the set again, and its folder stays.
        CHECK(problems[1]->solutions().at(0)->execute());
        CHECK(container.recordingSpace("b").isValid());
        CHECK(!container.isSetToBeDeleted("b"));
    }

    TEST_FIXTURE(SpacesFixture, SetProblemsComeInOrderWithTheirPriorities)
    {
        RecordingSpaceContainer container;
        container.updateProblems();
        CHECK(labels(container.problems()) == std::vector<std::string>{"Missing storage"});
        CHECK_EQUAL(8, container.problems().at(0)->priority());

        UString const shared = UString::fromUTF8(folder("a").parent_path().string());
        for (char const* id : {"a", "b", "c"})
            container.add(RecordingSpaceContainer::Space(
                new RecordingSpace(&container, UString::fromUTF8(id), true, shared, DataSize(), new MockFS(0, 0, false, true))));
        // Three database spaces give one problem; two spaces on one partition give two.
        std::vector<std::string> const found = labels(container.problems());
        CHECK_EQUAL(1, std::count(found.begin(), found.end(), std::string("Multiple database locations")));
        CHECK(std::count(found.begin(), found.end(), std::string("Partition conflict")) >= 2);
        container.fixAllAutoFixable();
        CHECK(container.at(0)->isDatabaseDir());
        CHECK(!container.at(1)->isDatabaseDir() && !container.at(2)->isDatabaseDir());
    }

    TEST_FIXTURE(SpacesFixture, AutomaticFixesCreateFoldersAndDatabases)
    {
        RecordingSpaceContainer container;
        RecordingSpace database(&container, "a", true, RecordingSpace::path("a"), DataSize(), nullptr);
        RecordingSpace plain(&container, "b", false, RecordingSpace::path("b"), DataSize(), nullptr);
        database.updateProblems();
        CHECK(labels(database.problems()) == (std::vector<std::string>{"Folder not found", "Database file not created"}));
        CHECK_EQUAL("", database.problems().at(1)->description().getUTF8());
        CHECK(database.problems().at(1)->autoFix());
        CHECK(fs::exists(folder("a") / "index.db"));
        plain.fixAllAutoFixable();
        CHECK(fs::is_directory(folder("b")));
        CHECK(!fs::exists(folder("b") / "index.db"));

        // Enabling a folder in an empty set makes it the database location.
        RecordingSpaceContainer empty;
        dvrSharedObject<Solution> const enable(new AddRecordingSpaceSolution(&empty, "c", false));
        CHECK(enable->execute());
        REQUIRE CHECK_EQUAL(1u, empty.size());
        CHECK(empty.at(0)->isDatabaseDir());
        CHECK(fs::exists(folder("c") / "index.db"));

        dvrSharedObject<Solution> const none(new CreateDatabaseSolution(&container));
        CHECK(!none->execute());
        CHECK(none->error().empty());
    }

    TEST_FIXTURE(SpacesFixture, UnusedPageFilesAreDestroyedNewestFirstWithTheirRows)
    {
        RecordingSpaceContainer container;
        RecordingSpace space(&container, "a", true, RecordingSpace::path("a"), RecordingSpace::pagesSize(2),
                             new MockFS(0, 100 * GiB, false, true));
        REQUIRE CHECK(space.createDirectory() && space.createDatabase());
        store.setDatabasePath(space.databasePath());
        pageFiles("a", 5);
        {
            auto const database = dvrDB_sql::doCreate(dvrDBPurpose::BackupIndex, "sqlite3", space.databasePath(), false, false);
            dvrDBCustomQuery fill("INSERT INTO Datum(phys_partition, phys_fn) VALUES ('a',0),('a',1),('a',2),"
                                  "('a',3),('a',4),('b',4);");
            REQUIRE CHECK(database->executeQuery(fill));
        }

        dvrSharedObject<Solution> const stopped(new dsRemoveUnusedSolution(&space));
        CHECK(!stopped->execute([](int) { return true; }));
        CHECK_EQUAL(6, countRows(space.databasePath()));
        CHECK(!dvr::LoginState::current().forceAdminMode);

        std::vector<int> reported;
        dvrSharedObject<Solution> const remove(new dsRemoveUnusedSolution(&space));
        CHECK(remove->execute([&reported](int percent) {
            reported.push_back(percent);
            return false;
        }));
        CHECK(reported == (std::vector<int>{33, 66, 100}));
        CHECK_EQUAL(3, countRows(space.databasePath()));
        CHECK(fs::exists(folder("a") / "vlx0001.tt"));
        CHECK(!fs::exists(folder("a") / "vlx0002.tt"));
        CHECK(!fs::exists(folder("a") / "vlx0004.tt"));
        CHECK(!dvr::LoginState::current().forceAdminMode);
    }
}
