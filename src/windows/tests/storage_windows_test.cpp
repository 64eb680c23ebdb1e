// Tests of the storage windows over a working copy whose spaces live under a temporary capture root:
// the overview's figures and sections, the retention row following the global setting, resolving,
// a space's reservation choices with the sizes they give, its removal, and the adding dialog, which
// adds only an id the copy offers.
#include "database/db_query.h"
#include "database/db_sql.h"
#include "editors/tests/editors_fixture.h"
#include "editors/window_setting.h"
#include "objects/setting_set.h"
#include "objects/tests/core_services_fake.h"
#include "store/file_system.h"
#include "store/index_schema.h"
#include "store/running_store.h"
#include "store/spaces/fs_operations.h"
#include "store/spaces/problem.h"
#include "store/spaces/recording_space.h"
#include "store/spaces/recording_space_container.h"
#include "store/spaces/recording_store_services.h"
#include "store/spaces/solution.h"
#include "store/store_settings.h"
#include "testing/case_check.h"
#include "testing/temp_folder.h"
#include "tools/installation_layout.h"
#include "window/window_containers.h"
#include "window/window_element_events.h"
#include "window/window_events.h"
#include "window/window_inputs.h"
#include "window/window_select.h"
#include "window/window_text.h"
#include "window/window_text_input.h"
#include "windows/confirm_dialog.h"
#include "windows/storage_windows.h"

#include <UnitTest++/UnitTestPP.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using editors_fixture::find;

namespace {

// Shifted as a 64-bit value, because the sizes built from it, such as 10000 times this, do not fit
// into 32 bits.
constexpr std::int64_t storageGiB = std::int64_t{1} << 30;

dvr::UString st(char const* text)
{
    return dvr::UString::fromUTF8(text);
}

// A recorder without a store: no database path, nothing laid out.
class NoStore : public RecordingStoreServices {
public:
    dvr::UString initialIndexSchema() override { return {}; }
    dvr::UString databasePath() override { return {}; }
    void setDatabasePath(dvr::UString const&) override {}
    void applyStoreLayout(dvrFileSystemPointer const*) override {}
    void checkDatabaseCondition() override {}
    void addLocalRecordSource() override {}
};

// "c_recspaces" while granted, for every login.
class StorageRight : public objects_fixture::CoreServicesFake {
public:
    // The flag is read on every call, so a test can withdraw the right while a window is already
    // open and see whether the action itself asks again.
    bool hasRights(dvr::UString const& right) override { return granted && right == st("c_recspaces"); }
    bool granted = true;
};

// A capture root of the test's own, the global settings with the two retention settings, the right
// and a page.
struct Storage {
    // Saves the layout of the process before the body replaces it. The temporary folder is
    // declared earlier than this member, so it already exists when the body asks for its path.
    Storage() : previous(dvr::installationLayout())
    {
        // A changed copy, so only the state root differs from the layout in use. The capture
        // folders of the tests then lie under the temporary folder.
        dvr::InstallationLayout layout = previous;
        layout.stateRoot = dvr::UString::fromUTF8(root.path().string());
        dvr::setInstallationLayout(layout);
        dvrSetting::Type const number{DVR_NUMBER, DVR_VALUE_INT};
        // Both settings must exist before an overview is built, since the retention test expects a
        // row for each.
        globals.settings.add(st("maxrecorddaysenabled"), st("Limit"), dvr::UString(), number);
        globals.settings.add(st("maxrecorddays"), st("Days"), dvr::UString(), number);
    }
    // The layout belongs to the whole process, so it is put back for the tests that follow. The
    // body of a destructor runs before the members go, so the layout has stopped naming the
    // temporary folder by the time that folder is removed.
    ~Storage() { dvr::setInstallationLayout(previous); }

    static std::filesystem::path folder(char const* id)
    {
        // Asks the code under test for the path instead of building it here, so files made by a
        // test lie where the space looks for them.
        return RecordingSpace::path(dvr::UString::fromUTF8(id)).getUTF8();
    }
    // count page files of 512 MiB each, sparse, in the capture folder of id.
    static void pageFiles(char const* id, int count)
    {
        // Also done for a count of 0, which leaves an empty folder instead of none.
        std::filesystem::create_directories(folder(id));
        for (int n = 0; n < count; ++n) {
            // Numbers are padded to four digits from 0000 on, so four files end with vlx0003.tt,
            // the name that later checks look for.
            char name[32];
            std::snprintf(name, sizeof name, "vlx%04d.tt", n);
            // resize_file needs an existing file, so an empty one is created and closed first.
            // Growing it gives the full size without writing the content, which lets a case with
            // 60 files stand for 30 GiB.
            std::ofstream(folder(id) / name).close();
            std::filesystem::resize_file(folder(id) / name, RecordingSpace::pageBytes);
        }
    }
    // A space of the copy that reserves reserved and whose disk offers free bytes; its folder exists.
    dvrSharedObject<RecordingSpace> space(char const* id, std::int64_t reserved, std::int64_t free)
    {
        return space(copy, id, reserved, free);
    }
    // Takes the container as an argument, for cases that need one of their own instead of the
    // fixture's copy. The space is told its owner when it is made and still has to be added to it.
    static dvrSharedObject<RecordingSpace> space(RecordingSpaceContainer& owner, char const* id, std::int64_t reserved,
                                                 std::int64_t free)
    {
        dvrSharedObject<RecordingSpace> made(new RecordingSpace(&owner, st(id), false, st("/disk"),
                                                                DataSize(reserved, DataSize::Byte),
                                                                new MockFS(10000 * storageGiB, free, true, true)));
        owner.add(made);
        return made;
    }
    static dvr::UString valueOf(Window const& window, char const* id)
    {
        // A missing row gives a text that no expected value equals. That also keeps "no row" apart
        // from "a row with an empty value", a difference the oldest recording's test depends on.
        auto const* const input = find<WindowTextInput>(window, id);
        return input != nullptr ? input->value() : st("<none>");
    }
    static bool checked(Window const& window, char const* id)
    {
        auto const* const radio = find<WindowRadioButton>(window, id);
        return radio != nullptr && radio->confs().at(st("checked")) == st("true");
    }
    // The radio buttons checked, in order, as letters: u(seall), d(isable), s(et).
    static std::string radios(Window const& window)
    {
        // A string and not a single choice, because two buttons can be checked together: using all
        // of a space that has nothing to offer gives "ud".
        return std::string(checked(window, "useall") ? "u" : "") + (checked(window, "disable") ? "d" : "") +
               (checked(window, "set") ? "s" : "");
    }
    template <typename T> T* last() { return page.lastDialog<T>(); }

    // The order of these members matters. The folder comes first and is removed last, and the
    // installed services are there before the copy and the page and outlive them both.
    dvr::testing::TempFolder root;
    dvr::InstallationLayout const previous;
    dvr::Installed<RecordingStoreServices, NoStore> store;
    dvr::Installed<dvr::GlobalState, editors_fixture::Globals> globals;
    dvr::Installed<dvr::CoreServices, StorageRight> right;
    RecordingSpaceContainer copy;
    editors_fixture::Page page;
};

// A missing select gives an empty list, so the caller's check on the list fails before an entry is
// read.
std::vector<std::string> choiceIds(WindowSelect const* select)
{
    std::vector<std::string> ids;
    if (select != nullptr)
        for (WindowSelect::Choice const& choice : select->choices())
            ids.push_back(choice.id.getUTF8());
    return ids;
}

} // namespace

SUITE(StorageWindows)
{
    TEST_FIXTURE(Storage, TheOverviewShowsTheTotalsInWholeGigabytes)
    {
        // Of the reservation, 5 percent go to the database: 100 GiB split into 95 and 5. Whole
        // gigabytes are cut, not rounded, so 10 GiB show 9 for 9.5 and 0 for 0.5. The percentage
        // relates to the whole reservation: 60 files of 512 MiB are 30 GiB, 30.0 percent of 100,
        // and one file is 5.0 percent of 10 although its size shows as 0 GB. With nothing reserved
        // it must be 0.0.
        struct Case {
            char const* name;
            std::int64_t reserved;
            int pages; // 512 MiB each, used by recordings
            char const* recordings;
            char const* used;
            char const* database;
        } const cases[] = {
            {"100 GiB reserved, 30 used", 100 * storageGiB, 60, "95 GB", "30 GB (30.0%)", "5 GB"},
            {"nothing reserved", 0, 0, "0 GB", "0 GB (0.0%)", "0 GB"},
            {"10 GiB reserved", 10 * storageGiB, 1, "9 GB", "0 GB (5.0%)", "0 GB"},
        };
        // Counts up with the cases, so each space has a folder of its own. With a shared one the
        // 60 files of the first case would be counted in the later ones.
        char id[] = "a";
        for (Case const& test : cases) {
            RecordingSpaceContainer fresh;
            dvrSharedObject<RecordingSpace> const made(
                new RecordingSpace(&fresh, st(id), true, st("/disk"), DataSize(test.reserved, DataSize::Byte),
                                   new MockFS(10000 * storageGiB, 1000 * storageGiB, true, true)));
            fresh.add(made);
            // The files must be there before the window is built, since its figures are compared
            // right after construction.
            pageFiles(id, test.pages);
            RecordingSpaceContainerSettingsWindow const window(&fresh);
            CHECK_CASE_EQUAL(test.name, "recordingSpaces", window.id().getUTF8());
            CHECK_CASE(test.name, !window.isDialog());
            CHECK_CASE_EQUAL(test.name, test.recordings, valueOf(window, "reservedforrecordings").getUTF8());
            CHECK_CASE_EQUAL(test.name, test.used, valueOf(window, "usedforrecordings").getUTF8());
            CHECK_CASE_EQUAL(test.name, test.database, valueOf(window, "reservedfordatabase").getUTF8());
            CHECK_CASE_EQUAL(test.name, "0 GB", valueOf(window, "databasesize").getUTF8());
            // Without a running store there is no oldest recording to tell.
            CHECK_CASE(test.name, find<WindowTextInput>(window, "oldestrecording") == nullptr);
            auto const* const row = find<WindowTextInput>(window, "usedforrecordings");
            CHECK_CASE(test.name, row != nullptr && row->isReadOnly() && row->isSilent() && row->size() == 20);
            ++id[0];
        }
    }

    TEST_FIXTURE(Storage, TheOldestRecordingIsShownWhileAStoreRuns)
    {
        // A second folder, apart from the fixture's capture root, for the index and the store that
        // runs on it.
        dvr::testing::TempFolder const folder;
        dvr::UString const index = dvr::UString::fromUTF8(folder.file("index.db").string());
        dvrSharedObject<dvrDB_sql> const db =
            dvrDB_sql::createNewEmptyDatabase(dvrDBPurpose::BackupIndex, dvr::UString(SQLITE3_DATABASE_TYPE), index);
        // The tables have to exist before the store is opened and before a row can be inserted, so
        // a failure ends the test here.
        REQUIRE CHECK(db.isValid() && dvrIndexSchema::createTables(*db));
        dvrFileSystemPointer layout;
        layout.partitions[0] = {'a', 2};
        // One partition is filled in and counted; the row inserted below refers to it by its
        // letter.
        layout.count = 1;
        // In place before the store is built and, by the order of declaration, removed only after
        // it.
        dvr::ScopedService<dvr::StoreSettings> const noLimits(&dvr::StoreSettings::standIn());
        dvrFileSystem store(layout, dvr::UString::fromUTF8(folder.path().string()));
        // Declared last, so the store stops being the running one before it is destroyed.
        dvr::RunningStoreScope const running(&store);
        {
            // No frame yet: the row is there, empty.
            RecordingSpaceContainerSettingsWindow const window(&copy);
            CHECK_EQUAL("", valueOf(window, "oldestrecording").getUTF8());
        }
        // The time is 86400000 ms, one full day after the start of 1970 in UTC. At time 0 a time
        // zone west of Greenwich would show 1969; a day later the year is 1970 in every zone.
        dvrDBCustomQuery insert(st("INSERT INTO Datum (time_ms, camera, phys_partition, phys_fn, phys_offset) "
                                   "VALUES (86400000, 3, 'a', 0, 0)"));
        REQUIRE CHECK(db->executeQuery(insert));
        // Built anew after the insert, because the test looks at what a window shows when it
        // opens.
        RecordingSpaceContainerSettingsWindow const window(&copy);
        CHECK(valueOf(window, "oldestrecording").getUTF8().find("1970") != std::string::npos);
    }

    TEST_FIXTURE(Storage, TheRetentionRowFollowsItsSwitchOnThePagesThread)
    {
        // Gives the copy a space, so the overview is not one of an empty copy.
        space("a", 10 * storageGiB, 100 * storageGiB);
        RecordingSpaceContainerSettingsWindow window(&copy);
        page.present(window);
        auto const* const area = find<WindowContent>(window, "storage");
        REQUIRE CHECK(area != nullptr);
        CHECK_EQUAL("/images/sprite_32[80].png", area->icon().getUTF8());
        // The switch first, then the days, hidden while the switch is off.
        std::vector<WindowSetting*> const rows = editors_fixture::all<WindowSetting>(window);
        REQUIRE CHECK_EQUAL(2u, rows.size());
        WindowSetting const* const days = rows[1];
        CHECK(!rows[0]->isHidden() && days->isHidden());
        // Changing the setting does not touch the row at once. The row is still hidden in the next
        // check and changes when the page's pending work runs in settle().
        globals.settings.setIn(st("maxrecorddaysenabled"), 1);
        CHECK(days->isHidden());
        page.settle();
        CHECK(!days->isHidden());
        globals.settings.setIn(st("maxrecorddaysenabled"), 0);
        page.settle();
        CHECK(days->isHidden());
        // The window is a local and ends before the fixture's page does, so it is taken off the
        // page first.
        page.withdraw(window);
    }

    TEST_FIXTURE(Storage, ResolvingInTheOverviewRunsTheChosenSolutionAndShowsAFreshOverview)
    {
        // An empty copy beside a capture folder it lacks: first the folder, which it offers to add,
        // then that there is no space at all, for which nothing is offered.
        std::filesystem::create_directories(folder("q"));
        RecordingSpaceContainerSettingsWindow window(&copy);
        page.present(window);
        auto* const issues = find<WindowContent>(window, "issues");
        REQUIRE CHECK(issues != nullptr);
        // The submissions below name problems by their position in this list, so the test first
        // makes sure that position 0 has a solution and position 1 has none.
        std::vector<dvrSharedObject<Problem>> const problems = copy.problems();
        REQUIRE CHECK(problems.size() == 2 && !problems[0]->solutions().empty() && problems[1]->solutions().empty());
        auto* const resolve = find<WindowButton>(window, "resolve");
        auto const* const solutions = find<WindowSelect>(window, "solutions");
        // The first problem and its first solution are selected from the start, so the button can
        // be used without choosing anything.
        CHECK(!resolve->isDisabled() && solutions->selected() == std::vector<dvr::UString>{st("0")});
        // Selecting the other problem has to exchange everything that depends on it: the
        // solutions, the button's state and the description. Selecting the first one again must
        // bring the solutions back.
        find<WindowElement>(window, "problems")->change(st("1"));
        CHECK(resolve->isDisabled() && solutions->choices().empty());
        CHECK(find<WindowTextArea>(window, "problemdescription")->text() == problems[1]->description());
        find<WindowElement>(window, "problems")->change(st("0"));
        CHECK(!resolve->isDisabled() && !solutions->choices().empty());
        dvr::UString const chosen = st("0");

        // Positions that must be ignored: a negative one, one past the end of the two problems,
        // and a number too large for the integer types. Each is tried once as the solution and
        // once as the problem, with a valid partner.
        for (char const* bad : {"-1", "2", "99999999999999999999"}) {
            issues->submit({{st("problems"), chosen}, {st("solutions"), st(bad)}}, {});
            issues->submit({{st("problems"), st(bad)}, {st("solutions"), st("0")}}, {});
        }
        // A well-formed submission without the right. The one check below covers this and the six
        // submissions before it: no dialog, and a copy that is still empty.
        right.granted = false;
        issues->submit({{st("problems"), chosen}}, {});
        CHECK(page.dialogs.empty() && copy.empty());
        right.granted = true;
        // A submission without a solution takes the first.
        issues->submit({{st("problems"), chosen}}, {});
        // The solution has run by the time submit() returns; only the change of windows waits.
        CHECK(copy.recordingSpace(st("q")));
        // The fresh overview comes once the handler has returned, since it replaces this window.
        CHECK(page.dialogs.empty());
        page.settle();
        CHECK(last<RecordingSpaceContainerSettingsWindow>() != nullptr);
        page.withdraw(window);
    }

    TEST_FIXTURE(Storage, TheReservationChoicesGiveWholePagesWithinWhatTheSpaceCouldHold)
    {
        // Sizes between whole gigabytes are given in tenths, to show how a reservation is cut to
        // pages of 512 MiB.
        std::int64_t const tenths = storageGiB / 10;
        // A reservation is a whole number of pages. 3.7 GiB hold 7 pages, which are 3.5 GiB and
        // show as 3; "set" takes 5 GiB where there is room and all whole pages where there is not.
        // 100.7 GiB hold 201 pages, or 100.5 GiB: typing 100 is kept as typed, typing 101 or more
        // switches to using all. Typing 0, a negative number or a text without a number disables
        // the space, and the number field is then locked.
        struct Case {
            char const* name;
            std::int64_t free;
            char const* action; // "set", "useall", "disable" or a typed size
            std::int64_t reserved;
            char const* radios;
            int shown;
            bool disabled;
        } const cases[] = {
            {"set with room", 50 * storageGiB, "set", 5 * storageGiB, "s", 5, false},
            {"set on 3.7 GiB", 37 * tenths, "set", 7 * RecordingSpace::pageBytes, "s", 3, false},
            {"typed 100 of 100.7", 1007 * tenths, "100", 100 * storageGiB, "s", 100, false},
            {"typed 101 of 100.7", 1007 * tenths, "101", 201 * RecordingSpace::pageBytes, "u", 100, true},
            {"typed far beyond", 1007 * tenths, "99999999999999999999999", 201 * RecordingSpace::pageBytes, "u", 100,
             true},
            {"typed 1", 50 * storageGiB, "1", storageGiB, "s", 1, false},
            {"typed 0", 50 * storageGiB, "0", 0, "d", 0, true},
            {"typed negative", 50 * storageGiB, "-3", 0, "d", 0, true},
            {"typed text", 50 * storageGiB, "many", 0, "d", 0, true},
            {"disable", 50 * storageGiB, "disable", 0, "d", 0, true},
            {"use all on a missing folder", 0, "useall", 0, "ud", 0, true},
        };
        for (Case const& test : cases) {
            RecordingSpaceContainer own;
            // Starts with 2 GiB, a value that no row expects, so a change that did nothing cannot
            // pass.
            dvrSharedObject<RecordingSpace> const unit = space(own, "a", 2 * storageGiB, test.free);
            RecordingSpaceSettingsWindow window(unit, &own);
            page.present(window);
            std::string const action = test.action;
            // The three named actions are also the ids of their radio buttons. Other texts are
            // meant as input for the number field.
            auto* const target = find<WindowElement>(
                window, action == "set" || action == "useall" || action == "disable" ? test.action : "reservedsize");
            REQUIRE CHECK_CASE(test.name, target != nullptr);
            // A radio button is changed with an empty text, while the number field receives what
            // was typed.
            target->change(action == "set" || action == "useall" || action == "disable" ? dvr::UString()
                                                                                        : st(test.action));
            auto const* const number = find<WindowNumber>(window, "reservedsize");
            REQUIRE CHECK_CASE(test.name, number != nullptr);
            CHECK_CASE_EQUAL(test.name, test.reserved, unit->spaceReserved().toBytes());
            CHECK_CASE_EQUAL(test.name, test.radios, radios(window));
            CHECK_CASE_EQUAL(test.name, test.shown, number->value());
            CHECK_CASE_EQUAL(test.name, test.disabled, number->isDisabled());
            // Withdrawn and settled within the iteration, so pending work runs while the window
            // and its container still exist.
            page.withdraw(window);
            page.settle();
        }
        // The text beside the number names the maximum in whole gigabytes.
        dvrSharedObject<RecordingSpace> const unit = space("z", storageGiB, 1007 * tenths);
        RecordingSpaceSettingsWindow const window(unit, &copy);
        bool found = false;
        // The text is searched for by its content among all texts of the window, so its place in
        // the layout may change.
        for (WindowText const* const text : editors_fixture::all<WindowText>(window))
            found = found || text->text() == st("GB (max. 100GB)");
        CHECK(found);
    }

    TEST_FIXTURE(Storage, ALoginWithoutTheRightChangesNoReservation)
    {
        dvrSharedObject<RecordingSpace> const unit = space("a", 2 * storageGiB, 50 * storageGiB);
        RecordingSpaceSettingsWindow window(unit, &copy);
        page.present(window);
        // Withdrawn after the window is open, so the handlers themselves have to ask for the
        // right.
        right.granted = false;
        for (char const* id : {"useall", "disable", "set"})
            find<WindowElement>(window, id)->change(dvr::UString());
        // The typed size is a way of its own to change the reservation and needs the check as much
        // as the three radio buttons.
        find<WindowElement>(window, "reservedsize")->change(st("7"));
        CHECK_EQUAL(2 * storageGiB, unit->spaceReserved().toBytes());
        // Using all is asked for separately, so the refused "useall" must have left this untouched
        // as well.
        CHECK(!unit->isMaxReserved());
        page.withdraw(window);
        page.settle();
    }

    TEST_FIXTURE(Storage, AMissingFolderIsCreatedAtOnceAndTheOverviewReplacesTheSpace)
    {
        // The path lies in the test's capture root but its folder has not been created, which is
        // the problem to be solved. No mock file system is passed, so the space deals with the
        // real folder.
        dvrSharedObject<RecordingSpace> const unit(
            new RecordingSpace(&copy, st("m"), false, RecordingSpace::path(st("m")), DataSize(), nullptr));
        copy.add(unit);
        RecordingSpaceSettingsWindow window(unit, &copy);
        page.present(window);
        CHECK_EQUAL("recordingSpace", window.id().getUTF8());
        auto* const issues = find<WindowContent>(window, "issues");
        REQUIRE CHECK(issues != nullptr);
        // Takes the first solution of the first problem, by position.
        issues->submit({{st("problems"), st("0")}, {st("solutions"), st("0")}}, {});
        // Checked before settle(): the folder is created during the submission, and only the
        // overview comes later.
        CHECK(std::filesystem::is_directory(folder("m")));
        page.settle();
        // A solution that destroys nothing runs without a question, in contrast to the next test.
        CHECK(last<ConfirmDialog>() == nullptr);
        CHECK(last<RecordingSpaceContainerSettingsWindow>() != nullptr);
        page.withdraw(window);
        page.settle();
    }

    TEST_FIXTURE(Storage, DestroyingUnusedPageFilesIsAskedFirst)
    {
        // Four page files of which the reservation keeps two.
        pageFiles("u", 4);
        // Built on the real folder and without a mock, so that the four files are found as page
        // files.
        dvrSharedObject<RecordingSpace> const unit(new RecordingSpace(
            &copy, st("u"), false, RecordingSpace::path(st("u")), DataSize(1, DataSize::Giga), nullptr));
        copy.add(unit);
        RecordingSpaceSettingsWindow window(unit, &copy);
        page.present(window);
        // The destructive solution is looked up instead of being assumed at a fixed position, so
        // further problems or another order do not break the test. Both loops stop at the first
        // one found.
        std::vector<dvrSharedObject<Problem>> const problems = unit->problems();
        std::size_t problem = 0;
        std::size_t destructive = 0;
        bool found = false;
        for (std::size_t p = 0; p < problems.size() && !found; ++p) {
            std::vector<dvrSharedObject<Solution>> const solutions = problems[p]->solutions();
            for (std::size_t k = 0; k < solutions.size() && !found; ++k)
                if (solutions[k]->isDestructive()) {
                    problem = p;
                    destructive = k;
                    found = true;
                }
        }
        REQUIRE CHECK(found);
        auto* const issues = find<WindowContent>(window, "issues");
        REQUIRE CHECK(issues != nullptr);
        // Positions are submitted as decimal text, as the selects of the form do. The same values
        // serve for both attempts.
        KWindowElementContainerEvent::Values const chosen = {
            {st("problems"), dvr::UString::format("%zu", problem)},
            {st("solutions"), dvr::UString::format("%zu", destructive)}};
        // With a destructive solution the submission only raises the warning; the work waits for
        // the answer.
        issues->submit(chosen, {});
        auto* const warning = last<ConfirmDialog>();
        REQUIRE CHECK(warning != nullptr);
        CHECK_EQUAL("confirmdeviceremove", warning->id().getUTF8());
        CHECK_EQUAL("Warning", warning->title().getUTF8());
        // "No" closes the warning and destroys nothing.
        find<WindowElement>(*warning, "no")->click(dvr::UString());
        // Runs whatever is pending before the checks, so a deletion that was merely postponed
        // would show up too.
        page.settle();
        CHECK(std::filesystem::exists(folder("u") / "vlx0003.tt"));
        // Still just the warning: after "no" the overview does not replace the window, which
        // therefore can take the second submission.
        CHECK_EQUAL(1u, page.dialogs.size());
        CHECK(page.notices.empty());
        // "Yes" runs it; without a recording index to take the files' rows out of, the run fails:
        // the failure is told, the files stay, and the overview replaces the window all the same.
        issues->submit(chosen, {});
        last<ConfirmDialog>()->content()->submit({}, {});
        page.settle();
        REQUIRE CHECK_EQUAL(1u, page.notices.size());
        // A leading "-" marks a notice of failure, as "+" marks one of success.
        CHECK_EQUAL('-', page.notices.back().front());
        CHECK(std::filesystem::exists(folder("u") / "vlx0003.tt"));
        CHECK(last<RecordingSpaceContainerSettingsWindow>() != nullptr);
        page.withdraw(window);
        page.settle();
    }

    TEST_FIXTURE(Storage, RemovingASpaceAsksFirstAndChangesOnlyTheCopy)
    {
        // A file in the folder, so the end of the test can tell whether the removal touched
        // recordings.
        pageFiles("r", 1);
        dvrSharedObject<RecordingSpace> const unit = space("r", storageGiB, 50 * storageGiB);
        RecordingSpaceSettingsWindow window(unit, &copy);
        page.present(window);
        find<WindowElement>(window, "remove")->click(dvr::UString());
        auto* const question = last<ConfirmDialog>();
        REQUIRE CHECK(question != nullptr);
        CHECK_EQUAL("confirmrecordingspaceremove", question->id().getUTF8());
        CHECK_EQUAL("Remove storage /disk?", question->title().getUTF8());
        // The right is withdrawn between the question and its answer. Answering must ask for it
        // again, or a question left open could still remove the space.
        right.granted = false;
        question->content()->submit({}, {});
        CHECK(copy.recordingSpace(st("r")));
        right.granted = true;
        // The first question has been used up, so the removal is asked for anew now that the right
        // is back.
        find<WindowElement>(window, "remove")->click(dvr::UString());
        last<ConfirmDialog>()->content()->submit({}, {});
        CHECK(!copy.recordingSpace(st("r")));
        // The folder and its recordings stay until the copy is applied.
        CHECK(std::filesystem::exists(folder("r") / "vlx0000.tt"));
        page.withdraw(window);
        page.settle();
    }

    TEST_FIXTURE(Storage, TheAddingDialogAddsOnlyAnIdItOffers)
    {
        // An existing folder takes its letter out of the offer, so 25 of the 26 letters remain and
        // "b" is the one missing.
        std::filesystem::create_directories(folder("b"));
        AddRecordingSpaceDialog dialog(&copy);
        page.present(dialog);
        CHECK_EQUAL("addrecordingspacedialog", dialog.id().getUTF8());
        CHECK_EQUAL("Add storage units", dialog.title().getUTF8());
        CHECK(dialog.size() == math::Size_template<int>(400, 200));
        auto const* const drives = find<WindowSelect>(dialog, "drive");
        REQUIRE CHECK(drives != nullptr);
        std::vector<std::string> const offered = choiceIds(drives);
        REQUIRE CHECK_EQUAL(25u, offered.size());
        CHECK_EQUAL("a", offered.front());
        CHECK(std::find(offered.begin(), offered.end(), "b") == offered.end());
        // The choice shows the full path of the capture folder, while its id is just the letter.
        CHECK_EQUAL(RecordingSpace::path(st("a")).getUTF8(), drives->choices().front().label.getUTF8());
        CHECK(drives->selected() == std::vector<dvr::UString>{st("a")});

        // Ids not offered, among them ones that would leave the capture root: a notice, nothing added.
        for (char const* bad : {"../x", "b", "A", "ab", "/", "a/../../etc"}) {
            dialog.content()->submit({{st("drive"), st(bad)}}, {});
            CHECK_CASE(bad, copy.empty() && !dialog.isCloseRequested());
            CHECK_CASE_EQUAL(bad, std::string("-This drive is not available."), page.notices.back());
        }
        // Submitting no drive at all is treated differently from a wrong one: nothing is added and
        // the dialog stays, but no notice is given, so the count must not change.
        std::size_t const notices = page.notices.size();
        dialog.content()->submit({}, {});
        CHECK(copy.empty() && !dialog.isCloseRequested() && page.notices.size() == notices);

        dialog.content()->submit({{st("drive"), st("c")}}, {});
        dvrSharedObject<RecordingSpace> const first = copy.recordingSpace(st("c"));
        REQUIRE CHECK(first);
        // The first space of an empty copy becomes the one for the database and reserves all it
        // can, without the user being asked for either.
        CHECK(first->isDatabaseDir() && first->isMaxReserved() && dialog.isCloseRequested());
        CHECK_EQUAL(RecordingSpace::path(st("c")).getUTF8(), first->path().getUTF8());
        page.withdraw(dialog);

        // A second dialog, since the first has asked to be closed. It works on the copy that now
        // contains "c".
        AddRecordingSpaceDialog second(&copy);
        page.present(second);
        second.content()->submit({{st("drive"), st("a")}}, {});
        REQUIRE CHECK(copy.recordingSpace(st("a")));
        // The copy already has a database folder in "c", so the space added next must not become
        // another one.
        CHECK(!copy.recordingSpace(st("a"))->isDatabaseDir());
        page.withdraw(second);
    }

    TEST_FIXTURE(Storage, ARemovedSpaceIsOfferedFirstAndWithoutFreeIdsTheDialogOnlyExplains)
    {
        // The folder of "k" exists, which by itself would keep the letter out of the offer, as
        // with "b" above. Having been removed from this copy is what brings it back, and ahead of
        // "a".
        pageFiles("k", 1);
        copy.add(st("k"), dvr::UString(), true);
        REQUIRE CHECK(copy.remove(st("k")));
        {
            // Ends with its block, before the remaining folders are created for the second half.
            AddRecordingSpaceDialog const dialog(&copy);
            std::vector<std::string> const offered = choiceIds(find<WindowSelect>(dialog, "drive"));
            REQUIRE CHECK(!offered.empty());
            CHECK_EQUAL("k", offered.front());
        }
        // With a folder for every letter no id is free any more.
        for (char letter = 'a'; letter <= 'z'; ++letter)
            std::filesystem::create_directories(folder(std::string(1, letter).c_str()));
        // A new container, because the fixture's copy remembers the removed "k" and would still
        // offer it.
        RecordingSpaceContainer full;
        AddRecordingSpaceDialog const dialog(&full);
        CHECK_EQUAL("No available drives", dialog.title().getUTF8());
        CHECK(find<WindowSelect>(dialog, "drive") == nullptr);
        // With nothing to choose the dialog has no drive list, and "ok" is the one button left of
        // the two.
        CHECK(find<WindowButton>(dialog, "ok") != nullptr && find<WindowButton>(dialog, "cancel") == nullptr);
    }
}
