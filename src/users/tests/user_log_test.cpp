// The user action log: stored numbers and texts, which entries are written locally and which are sent
// to other recorders, the rows an entry leaves in "logs.db", and the links of target rows when a row
// cannot be written.
#include "users/user_log.h"

#include "testing/case_check.h"
#include "users/tests/user_log_fixture.h"

#include <UnitTest++/UnitTestPP.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using dvr::UString;
using user_log_fixture::LogEnvironment;
using user_log_fixture::Recorder;

using Targets = std::vector<dvrSharedObject<dvrObject>>;
using Extras = std::vector<dvr::LogMessageExtraData>;

// The table steps one past both ends, with -1 and 14. Both are stored as 0, the number Undefined
// has, so a stored number cannot tell the two apart; the text can, since Undefined has one and an
// unknown value gives an empty string.
TEST(ActionsAndSourcesHaveTheirStoredNumbersAndTexts)
{
    struct Case {
        int value;
        // What UserActionToDB makes of the value taken as an action, while the next field is what
        // UserActionFromDB makes of the same number read from a row. Both turn 14 into 0, so an
        // unknown number is harmless in either direction.
        int stored;
        int fromStored;
        bool requiresTarget;
        char const* text;
    };
    Case const cases[] = {
        {-1, 0, 0, false, ""},
        {0, 0, 0, false, "Undefined"},
        {1, 1, 1, false, "Logged in"},
        {2, 2, 2, false, "Logged out"},
        {3, 3, 3, true, "Watched recordings"},
        {10, 10, 10, true, "Created backup"},
        {11, 11, 11, false, "Quit program"},
        {12, 12, 12, false, "Restarted program"},
        {13, 13, 13, false, "Failed login"},
        {14, 0, 0, false, ""},
    };
    for (Case const& c : cases) {
        // The value itself names the case in a failure report, because the loop runs the same four
        // checks for each line of the table.
        std::string const name = std::to_string(c.value);
        auto const action = static_cast<dvr::UserAction>(c.value);
        CHECK_CASE_EQUAL(name, c.stored, dvr::UserActionToDB(action));
        CHECK_CASE_EQUAL(name, c.fromStored, static_cast<int>(dvr::UserActionFromDB(c.value)));
        CHECK_CASE_EQUAL(name, c.requiresTarget, dvr::UserActionRequiresTarget(action));
        CHECK_CASE_EQUAL(name, std::string(c.text), dvr::UserActionString(action).getUTF8());
    }

    struct SourceCase {
        // One expected number serves both directions here: value 4, past the last source, is
        // stored as 0 and is also read back as 0.
        int value;
        int stored;
        char const* text;
    };
    SourceCase const sources[] = {
        {-1, 0, ""}, {0, 0, "-"}, {1, 1, "Desktop"}, {2, 2, "Client"}, {3, 3, "Web"}, {4, 0, ""},
    };
    for (SourceCase const& c : sources) {
        std::string const name = "source " + std::to_string(c.value);
        auto const source = static_cast<dvr::UserActionSource>(c.value);
        CHECK_CASE_EQUAL(name, c.stored, dvr::UserActionSourceToDB(source));
        CHECK_CASE_EQUAL(name, c.stored, static_cast<int>(dvr::UserActionSourceFromDB(c.value)));
        CHECK_CASE_EQUAL(name, std::string(c.text), dvr::UserActionSourceString(source).getUTF8());
    }

    std::vector<dvr::UserAction> const actions = dvr::getUserActions();
    // The list starts with the login and has no entry for Undefined. REQUIRE ends the test on a
    // wrong size, since front() and back() on an empty vector would be undefined behaviour.
    REQUIRE CHECK_EQUAL(13u, actions.size());
    CHECK_EQUAL(dvr::ActionLoggedIn, actions.front());
    CHECK_EQUAL(dvr::ActionLoginFailed, actions.back());
}

// One environment with a log database, a user "anna" and two local cameras.
struct Logged {
    Logged()
    {
        // The tables have to exist before a test counts rows or adds triggers, so this belongs in
        // the set-up and not in the single tests.
        log.createLog();
        user = log.userManager->addUser(dvr::US("anna"), dvr::US("pw"), boost::none);
        first = users_fixture::camera(dvr::US("cam1"));
        second = users_fixture::camera(dvr::US("cam2"));
        log.cameras = {first, second};
    }

    // Fetches the ids and counts them. The table name is pasted into the SQL as it stands, so pass
    // literal names such as "UserLog".
    std::size_t count(char const* table) const
    {
        return log.rows((std::string("SELECT id FROM ") + table).c_str()).size();
    }

    // Declared first and therefore destroyed last: the handles below let go of their objects while
    // the environment still exists. Keep this order when adding members.
    LogEnvironment log;
    dvrSharedObject<dvrUser> user;
    dvrSharedObject<dvrObject> first;
    dvrSharedObject<dvrObject> second;
};

TEST(OnlyEntriesThatFitTheirActionAreWrittenLocally)
{
    struct Case {
        char const* name;
        // A plain function pointer, so the lambdas in the table cannot capture anything and get
        // their environment as the argument.
        void (*record)(Logged& l);
        // Rows expected in UserLog and UserLogTarget once the queue is drained. Where an entry is
        // refused, both are 0: it must not leave targets behind either.
        std::size_t entries;
        std::size_t targets;
    };
    Case const cases[] = {
        {"logged in without targets",
         [](Logged& l) { dvr::logUserAction(dvr::ActionLoggedIn, dvr::SourceDesktop, l.user); }, 1, 0},
        {"watched recordings without targets",
         [](Logged& l) { dvr::logUserAction(dvr::ActionWatchedRecordings, dvr::SourceWeb, l.user); }, 0, 0},
        {"logged in about a local object",
         [](Logged& l) { dvr::logUserAction(dvr::ActionLoggedIn, dvr::SourceDesktop, l.user, l.first); }, 0, 0},
        {"added device with an empty target",
         [](Logged& l) {
             // A handle without an object does not count as a target, so this entry is dropped
             // just like one that names no target at all.
             dvr::logUserAction(dvr::ActionAddedDevice, dvr::SourceDesktop, l.user, dvrSharedObject<dvrObject>());
         },
         0, 0},
        {"no user",
         [](Logged& l) { dvr::logUserAction(dvr::ActionAddedDevice, dvr::SourceDesktop, {}, l.first); }, 0, 0},
        {"two targets with one extra record",
         [](Logged& l) {
             // Two targets but one pair of numbers: the whole entry is refused instead of being
             // written with the second camera lacking its numbers. A list that is entirely empty
             // is a different matter and is accepted, as a later test shows.
             dvr::logUserAction(dvr::ActionWatchedRecordings, dvr::SourceDesktop, l.user, Targets{l.first, l.second},
                                Extras{{1, 2}});
         },
         0, 0},
        {"an empty handle among the targets is dropped",
         [](Logged& l) {
             // Three handles and three pairs agree in number, so the entry is accepted even though
             // one handle is empty. That handle is then left out, which gives one entry with two
             // target rows.
             dvr::logUserAction(dvr::ActionCreatedBackup, dvr::SourceDesktop, l.user,
                                Targets{l.first, {}, l.second}, Extras{{1, 2}, {3, 4}, {5, 6}});
         },
         1, 2},
    };
    for (Case const& c : cases) {
        // A fresh environment for each case, so the counts below start from empty tables and no
        // case sees the rows of another.
        Logged l;
        c.record(l);
        // Entries are written behind the caller's back. Without waiting here, the cases that
        // expect 0 rows could pass merely because nothing had been written yet.
        l.log.drain();
        CHECK_CASE_EQUAL(c.name, c.entries, l.count("UserLog"));
        CHECK_CASE_EQUAL(c.name, c.targets, l.count("UserLogTarget"));
    }
}

TEST(AnEntryLeavesItsRows)
{
    Logged l;
    l.log.setDatabasePath(UString()); // while there is no recording index nothing is written
    dvr::logUserAction(dvr::ActionLoggedIn, dvr::SourceClient, l.user);
    l.log.drain(); // written, or not, before the index is back
    l.log.setDatabasePath(UString::fromUTF8(l.log.folder.file("index.db").string()));

    // Decides which objects are stored as cameras. The device below has the type "generic", fails
    // this test and so gets another type number than cam1.
    l.log.cameraTest = [](dvrObject const& object) { return object.getType() == dvr::US("camera"); };
    // The setting "name" ends up in the label column, while the name column keeps the object's own
    // name, "cam1". The apostrophe would end an SQL string that was put together without quoting.
    l.first->getSettingSet()->setSn(dvr::US("name"), dvr::US("Bob's door"));
    dvrSharedObject<dvrObject> const device(new users_fixture::Device(dvr::US("generic"), dvr::US("dev1")));
    // Numbers belong to targets by position: cam1 gets 100 and 200, cam2 gets 300 and 400.
    dvr::logUserAction(dvr::ActionWatchedRecordings, dvr::SourceWeb, l.user, Targets{l.first, l.second},
                       Extras{{100, 200}, {300, 400}});
    dvr::logUserAction(dvr::ActionAddedDevice, dvr::SourceUnspecified, l.user, device);
    dvr::logUserAction(dvr::ActionCreatedVideoclip, dvr::SourceDesktop, l.user, l.first);
    l.log.drain();

    // Rows appear in the order in which the objects were first needed: the user, cam1, cam2, dev1.
    // The last entry names cam1 again and adds none, hence four rows and not five.
    auto const objects = l.log.rows("SELECT name, label, type FROM Object ORDER BY id");
    REQUIRE CHECK_EQUAL(4u, objects.size());
    CHECK_EQUAL(l.user->getName(), objects[0].get(dvr::US("name")));
    // The type column tells the kinds apart: 0 for the user, 1 for the device and 2 for a camera.
    CHECK_EQUAL("0", objects[0].get(dvr::US("type")));
    CHECK_EQUAL("cam1", objects[1].get(dvr::US("name")));
    CHECK_EQUAL("Bob's door", objects[1].get(dvr::US("label")));
    CHECK_EQUAL("2", objects[1].get(dvr::US("type")));
    CHECK_EQUAL("dev1", objects[3].get(dvr::US("name")));
    CHECK_EQUAL("1", objects[3].get(dvr::US("type")));

    // The entry holds the user as a row id of Object, so the join is what brings the name back.
    // Three entries and not four: the login recorded while the index was away is not made up for
    // later.
    auto const entries = l.log.rows("SELECT u.action, u.actionsource, o.name FROM UserLog u "
                                    "JOIN Object o ON o.id = u.user ORDER BY u.id");
    REQUIRE CHECK_EQUAL(3u, entries.size());
    CHECK_EQUAL("3", entries[0].get(dvr::US("action")));
    CHECK_EQUAL("3", entries[0].get(dvr::US("actionsource")));
    CHECK_EQUAL(l.user->getName(), entries[0].get(dvr::US("name")));
    CHECK_EQUAL("0", entries[1].get(dvr::US("actionsource")));

    // Four rows from three entries: two for the watched recordings and one each for the device and
    // the clip. Ordering by id keeps the order in which the targets were given.
    auto const targets = l.log.rows("SELECT t.logentry, o.name, t.extradata1, t.extradata2 FROM UserLogTarget t "
                                    "JOIN Object o ON o.id = t.target ORDER BY t.id");
    REQUIRE CHECK_EQUAL(4u, targets.size());
    CHECK_EQUAL("cam1", targets[0].get(dvr::US("name")));
    CHECK_EQUAL("200", targets[0].get(dvr::US("extradata2")));
    CHECK_EQUAL("cam2", targets[1].get(dvr::US("name")));
    CHECK_EQUAL("300", targets[1].get(dvr::US("extradata1")));
    CHECK_EQUAL("dev1", targets[2].get(dvr::US("name")));
    // A target recorded without extra numbers has none in its row, which is different from a
    // stored 0.
    CHECK(!targets[2].find(dvr::US("extradata1")));
    CHECK_EQUAL("cam1", targets[3].get(dvr::US("name"))); // the camera's row is reused
    // The third entry has the id 3, so the login dropped at the start did not use up a number.
    CHECK_EQUAL("3", targets[3].get(dvr::US("logentry")));
}

TEST(RandomSampleEntriesKeepTheirRanges)
{
    // The sample entries that fill the log for trying out its displays: actions 2 to 11 only, and
    // each entry about objects with at least one camera and its two extra numbers in range.
    Logged l;
    // A fixed seed makes whatever is drawn through std::rand the same in each run with the same
    // library, so a failure can be repeated.
    std::srand(7);
    for (int i = 0; i < 40; ++i)
        user_log_fixture::generateRandomLog(l.user);
    l.log.drain();

    auto const entries = l.log.rows("SELECT action FROM UserLog");
    // Exactly 40: a sample whose action and targets did not fit together would have been refused
    // on writing and would be missing here.
    CHECK_EQUAL(40u, entries.size());
    for (dvrDBRow const& entry : entries) {
        int const action = std::stoi(entry.get(dvr::US("action")).getUTF8());
        CHECK(action >= 2 && action <= 11);
    }
    auto const targets = l.log.rows("SELECT extradata1, extradata2 FROM UserLogTarget");
    // Without this check the loop below would pass on an empty table without having tested a
    // single range.
    CHECK(!targets.empty());
    for (dvrDBRow const& target : targets) {
        // std::stol throws on an empty text, so a sample target lacking its numbers fails the test
        // too. The largest value allowed, just under 210000000, fits a 32-bit long.
        long const first = std::stol(target.get(dvr::US("extradata1")).getUTF8());
        long const second = std::stol(target.get(dvr::US("extradata2")).getUTF8());
        // The lower bound belongs to the range and the upper one does not: 1500000 may occur,
        // 11500000 may not.
        CHECK(first >= 1500000 && first < 11500000);
        CHECK(second >= 200000000 && second < 210000000);
    }
}

TEST(TargetRowsNeverPointAtTheWrongRow)
{
    Logged l;
    dvrSharedObject<dvrObject> const third = users_fixture::camera(dvr::US("cam3"));
    // The second camera's row cannot be made, and once armed no entry can be inserted.
    CHECK(l.log.run("CREATE TRIGGER refuse BEFORE INSERT ON Object WHEN NEW.name = 'cam2' "
                    "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    // The refused camera stands between two good ones on purpose. If its link were written with
    // the id of the row inserted last, it would point at cam1.
    dvr::logUserAction(dvr::ActionCreatedBackup, dvr::SourceDesktop, l.user, Targets{l.first, l.second, third},
                       Extras{{1, 2}, {3, 4}, {5, 6}});
    l.log.drain();
    // The join shows where each link really leads. A link made for cam2 would turn up as an
    // additional row under another camera's name and carry its number 3.
    auto const targets = l.log.rows("SELECT o.name, t.extradata1 FROM UserLogTarget t "
                                    "JOIN Object o ON o.id = t.target ORDER BY t.id");
    REQUIRE CHECK_EQUAL(2u, targets.size());
    CHECK_EQUAL("cam1", targets[0].get(dvr::US("name")));
    CHECK_EQUAL("1", targets[0].get(dvr::US("extradata1")));
    CHECK_EQUAL("cam3", targets[1].get(dvr::US("name")));
    // The third camera keeps its own pair, {5, 6}; leaving out the second does not move the pairs
    // up by one.
    CHECK_EQUAL("5", targets[1].get(dvr::US("extradata1")));

    // A failed entry insert leaves no target rows, not even ones linked to an earlier entry.
    CHECK(l.log.run("CREATE TRIGGER refuseEntry BEFORE INSERT ON UserLog BEGIN SELECT RAISE(ABORT, 'no'); END;"));
    // The row of cam1 exists already, so the entry itself is the first insert that can fail. Its
    // target must then not be attached to the id left over from the entry before.
    dvr::logUserAction(dvr::ActionCreatedBackup, dvr::SourceDesktop, l.user, l.first);
    l.log.drain();
    // Both counts are those of the first entry, one entry with two targets, unchanged by the
    // failed one.
    CHECK_EQUAL(1u, l.count("UserLog"));
    CHECK_EQUAL(2u, l.count("UserLogTarget"));
}

TEST(EntriesAboutOtherRecordersCamerasAreSentThere)
{
    Logged l;
    // The handles put into the device list below own the recorders. The raw pointers stay usable
    // for reading the messages as long as that list holds them.
    auto* const north = new Recorder(dvr::US("north"));
    auto* const south = new Recorder(dvr::US("south"));
    // South is listed before north, so a recorder has to be found by its name and not by its place
    // in the list.
    l.log.devices = {dvrSharedObject<dvrObject>(south), dvrSharedObject<dvrObject>(north)};
    // Makes a camera that belongs to another recorder: its type is "clientcam" and its device host
    // is the name of that recorder.
    auto remote = [](char const* name, char const* host) {
        dvrSharedObject<dvrObject> camera = users_fixture::camera(UString::fromUTF8(name), dvr::US("clientcam"));
        camera->setDevicehost(UString::fromUTF8(host));
        return camera;
    };
    dvrSharedObject<dvrObject> const n1 = remote("n1", "north");
    dvrSharedObject<dvrObject> const s1 = remote("s1", "south");
    // No device is called "nowhere", so this camera belongs to nobody who could be told. It is
    // neither sent nor written locally.
    dvrSharedObject<dvrObject> const gone = remote("g1", "nowhere");

    // Local and remote targets are mixed so that splitting them must carry the pairs along: n1
    // stands third and takes {5, 6} to north, while the second local camera stands fourth and
    // keeps {7, 8}.
    dvr::logUserAction(dvr::ActionWatchedRecordings, dvr::SourceDesktop, l.user,
                       Targets{l.first, s1, n1, l.second, gone}, Extras{{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}});
    // A login about a local object is refused in the earlier table. About a remote camera it goes
    // to the recorder with its target and is written locally without one.
    dvr::logUserAction(dvr::ActionLoggedIn, dvr::SourceWeb, l.user, n1);
    l.log.drain(); // both written while the index is there
    // Without the index local writing stops, but sending goes on: south still receives the backup
    // entry below.
    l.log.setDatabasePath(UString());
    dvr::logUserAction(dvr::ActionCreatedBackup, dvr::SourceDesktop, l.user, Targets{s1}, Extras{});
    l.log.drain();

    // Sent in the order of recording: first north's share of the watched recordings, then the
    // login. The backup concerns south alone.
    REQUIRE CHECK_EQUAL(2u, north->messages.size());
    CHECK_EQUAL("loguseraction action=3 source=1 extra1=5 extra2=6 targets=n1", north->messages[0]);
    CHECK_EQUAL("loguseraction action=1 source=3 targets=n1", north->messages[1]);
    CHECK_EQUAL("", north->keys[0]);
    REQUIRE CHECK_EQUAL(2u, south->messages.size());
    // With an empty list of extras the message leaves out extra1 and extra2 altogether and does
    // not send zeros.
    CHECK_EQUAL("loguseraction action=10 source=1 targets=s1", south->messages[1]);

    // Locally: the watched recordings with the two local cameras, and the login with no target.
    auto const entries = l.log.rows("SELECT action FROM UserLog ORDER BY id");
    REQUIRE CHECK_EQUAL(2u, entries.size());
    CHECK_EQUAL("3", entries[0].get(dvr::US("action")));
    CHECK_EQUAL("1", entries[1].get(dvr::US("action")));
    auto const targets = l.log.rows("SELECT extradata1 FROM UserLogTarget ORDER BY id");
    REQUIRE CHECK_EQUAL(2u, targets.size());
    CHECK_EQUAL("1", targets[0].get(dvr::US("extradata1")));
    // The second local camera keeps the 7 of its place in the full list, not the 3 that follows
    // the first camera's pair.
    CHECK_EQUAL("7", targets[1].get(dvr::US("extradata1")));
}

TEST(SeveralValuesPerRecorderAreListedInBrackets)
{
    Logged l;
    auto* const north = new Recorder(dvr::US("north"));
    l.log.devices = {dvrSharedObject<dvrObject>(north)};
    Targets cameras;
    // The space in the first name has to be escaped in the message, where spaces separate the
    // fields. It arrives as %20.
    for (char const* name : {"a b", "c"}) {
        cameras.push_back(users_fixture::camera(UString::fromUTF8(name), dvr::US("clientcam")));
        cameras.back()->setDevicehost(dvr::US("north"));
    }
    dvr::logUserAction(dvr::ActionWatchedRecordings, dvr::SourceDesktop, l.user, cameras, Extras{{1, -2}, {3, 4}});
    // Read before drain(): the message has reached the recorder by the time logUserAction returns,
    // and what the queue still has to do does not matter for it.
    REQUIRE CHECK_EQUAL(1u, north->messages.size());
    // A single value is sent bare, as in the test above; two or more get a bracket each. The lists
    // run in parallel, so 1, -2 and "a b" belong together, as do 3, 4 and "c".
    CHECK_EQUAL("loguseraction action=3 source=1 extra1=[1][3] extra2=[-2][4] targets=[a%20b][c]",
                north->messages[0]);
    l.log.drain();
    // No target is local, and this action requires one, so nothing is left to write here.
    CHECK_EQUAL(0u, l.count("UserLog"));
}

TEST(WritersRegisteringTheSameObjectsAgreeOnTheirRows)
{
    Logged l;
    Targets cameras;
    for (char const* name : {"n1", "n2", "n3", "n4", "n5", "n6"})
        cameras.push_back(users_fixture::camera(UString::fromUTF8(name)));
    constexpr int writers = 6;
    std::vector<std::thread> threads;
    for (int i = 0; i < writers; ++i) {
        // Capturing by reference is fine because the threads are joined before the captured
        // objects go out of scope. The loop variable is not captured.
        threads.emplace_back([&l, &cameras] {
            dvrSharedObject<LogMessage> const message(
                new LogMessage(dvr::ActionCreatedBackup, dvr::SourceDesktop, l.user));
            for (dvrSharedObject<dvrObject> const& camera : cameras)
                message->addTarget(camera);
            // Runs the write directly on this thread, with a database opened for it, instead of
            // going through the queue. That way the six writers can meet while registering the
            // same objects.
            UserLogTask task(dvr::userlog::openDatabase(), message, 0);
            task.execute();
        });
    }
    // Wait for the writers before counting. A std::thread destroyed while still joinable would
    // also end the program.
    for (std::thread& thread : threads)
        thread.join();
    // Six cameras and the user make seven rows. Two writers that both found an object missing and
    // both inserted it would push the number up.
    CHECK_EQUAL(7u, l.count("Object"));
    CHECK_EQUAL(static_cast<std::size_t>(writers), l.count("UserLog"));
    // Grouping by name would hide a duplicated object row, which is why the rows are counted above
    // first. Here each camera must have been linked once by each writer, so six times.
    auto const perCamera = l.log.rows("SELECT o.name, count(*) AS n FROM UserLogTarget t "
                                      "JOIN Object o ON o.id = t.target GROUP BY o.name ORDER BY o.name");
    REQUIRE CHECK_EQUAL(cameras.size(), perCamera.size());
    for (dvrDBRow const& row : perCamera)
        CHECK_CASE_EQUAL(row.get(dvr::US("name")).getUTF8(), std::to_string(writers), row.get(dvr::US("n")).getUTF8());
}

} // namespace
