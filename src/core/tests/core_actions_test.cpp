// Tests of the action verbs: the URL request they queue, serial writes with one pending write per
// port, the mail's parameters and pictures, and bookmarks.
#include "core/core.h"

#include "core/email_task.h"
#include "core/tests/console_fixture.h"
#include "core/tests/core_device_fixture.h"
#include "network/tests/http_loopback.h"
#include "playback/bookmark_collection.h"
#include "runtime/task_scheduler.h"
#include "serial/tests/pseudo_terminal.h"
#include "testing/case_check.h"
#include "testing/log_capture.h"
#include "testing/temp_folder.h"
#include "users/abstract_user_manager.h"
#include "users/group.h"
#include "users/group_manager.h"
#include "users/user.h"

#include <UnitTest++/UnitTestPP.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

using device_fixture::BoardCamera;
using device_fixture::command;
using device_fixture::CoreFixture;

namespace {

// A task that holds its worker until released.
class BlockingTask : public dvr::Task {
public:
    // The task keeps references to both atomics, so they must outlive it. The test therefore
    // declares them before the first task is queued.
    BlockingTask(std::atomic<int>& started, std::atomic<bool>& release)
        : dvr::Task(10), m_started(started), m_release(release)
    {
    }
    void execute() override
    {
        // Counted before the wait, so a count of 4 means four workers are inside execute(), not
        // merely that four tasks are queued.
        ++m_started;
        // Polling keeps the worker thread occupied. After release turns true the task ends at its
        // next look, about 5 ms later.
        while (!m_release)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

private:
    // Shared by the blocking tasks and the test's own thread, hence atomic: the workers count up
    // while the test reads.
    std::atomic<int>& m_started;
    std::atomic<bool>& m_release;
};

// The port's path percent-encoded, as parameter strings carry it.
dvrCommand serialWrite(std::string const& port, char const* text, char const* ending)
{
    std::string encoded;
    // Only the slash is encoded, so "/dev/pts/3" becomes "%2Fdev%2Fpts%2F3"; other characters are
    // copied as they are.
    for (char const c : port)
        encoded += c == '/' ? std::string("%2F") : std::string(1, c);
    // Text and ending are passed on unchanged, so the caller gives them with their key and already
    // encoded, as in "text=open%20gate".
    return command("serialwrite", {"port=" + encoded, text, ending});
}

} // namespace

SUITE(CoreActions)
{
    TEST_FIXTURE(CoreFixture, TouchUrlQueuesOneRequest)
    {
        dvr::testing::HttpLoopback server;
        // True means that the request was accepted for a worker, not that a server has answered
        // it.
        CHECK(core.touchurl(command("touchurl", {server.url("/trigger?door=1")})));
        // The request is sent on another thread, so the test has to wait for it before looking at
        // its content.
        std::vector<std::string> const requests = server.waitForRequests(1);
        // REQUIRE ends the test on failure, so requests[0] below is not read from an empty list.
        REQUIRE CHECK_EQUAL(1u, requests.size());
        // rfind from position 0 can match only at the very start, which makes this a prefix check.
        // The query must arrive along with the path.
        CHECK(requests[0].rfind("GET /trigger?door=1 HTTP/1.1\r\n", 0) == 0);
        // Nobody listens there: still true, the request fails later on a worker.
        CHECK(core.touchurl(command("touchurl", {"http://127.0.0.1:1/"})));
    }

    TEST_FIXTURE(CoreFixture, SerialWriteKeepsOneWritePerPort)
    {
        // Two ports are needed because the limit is counted per port: a write pending on the first
        // must not hold back the second.
        dvr::testing::PseudoTerminal const first(true);
        dvr::testing::PseudoTerminal const second(true);
        std::atomic<int> started = 0;
        std::atomic<bool> release = false;
        // Four tasks that run at the same time take up four workers. The wait below ends only if
        // the scheduler really runs four side by side.
        for (int worker = 0; worker < 4; ++worker)
            core.getScheduler()->pushTask(new BlockingTask(started, release));
        // Without this wait a free worker could finish the first write before the second one is
        // tried, and the second would then be accepted instead of dropped.
        while (started < 4)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));

        // A rule stored with an older key ("crlf") writes the line ending of its short name.
        CHECK(core.serialWrite(serialWrite(first.pathText(), "text=open%20gate", "eol=crlf")));
        // The first write to that port is still pending: the second is dropped.
        CHECK(!core.serialWrite(serialWrite(first.pathText(), "text=close", "eol=crlf")));
        // Another port, so the write is accepted although one is still pending on the first. The
        // ending's name is in capitals here and must still give "\n".
        CHECK(core.serialWrite(serialWrite(second.pathText(), "text=close", "eol=LF")));
        // Must come before the reads below, as the writes wait for a free worker. It must also
        // happen before the test ends, because the blocking tasks refer to its local variables.
        release = true;

        // "open gate" has 9 characters and the line ending 2, so 11 bytes are expected, with %20
        // decoded to a space.
        CHECK_EQUAL("open gate\r\n", first.receive(11));
        CHECK_EQUAL("close\n", second.receive(6));
    }

    TEST_FIXTURE(CoreFixture, SerialWriteNeedsEveryKeyAndAPort)
    {
        // Where a key is missing, an empty third parameter takes its place. Each line thus has
        // three parameters, and it is refused for its content rather than for their count.
        struct Case {
            char const* name;
            dvrCommand line;
        } const cases[] = {
            {"no line ending", command("serialwrite", {"port=/dev/ttyS0", "text=x", ""})},
            {"no text", command("serialwrite", {"port=/dev/ttyS0", "eol=lf", ""})},
            {"empty port", command("serialwrite", {"port=[]", "text=x", "eol=lf"})},
            {"port without value", command("serialwrite", {"port", "text=x", "eol=lf"})},
        };
        for (Case const& c : cases)
            CHECK_CASE(c.name, !core.serialWrite(c.line));
    }

    // Needs only the installed services and no CoreFixture. The names cam1 and cam2 come through
    // although no such cameras are made.
    TEST(TheMailTakesItsPartsFromTheParameters)
    {
        core_fixture::CoreServicesInstalled const services;
        // In the first row "[a%40example.org][b%40example.org]" is one entry with two values,
        // which are decoded and joined with a comma. Parts that are absent or have no value are
        // expected as empty strings or an empty list.
        struct Case {
            char const* name;
            dvrCommand line;
            char const* recipients;
            char const* subject;
            char const* message;
            std::vector<std::string> cameras;
        } const cases[] = {
            {"two recipients in one entry",
             command("email", {"recipients=[a%40example.org][b%40example.org]", "subject=Alarm", "message=Door%20open"}),
             "a@example.org,b@example.org", "Alarm", "Door open", {}},
            {"subject with two values counts as absent",
             command("email", {"recipients=a%40example.org", "subject=[x][y]", "cameras=[cam1][cam2]"}),
             "a@example.org", "", "", {"cam1", "cam2"}},
            {"no recipients", command("email", {"subject=Hi", "message", "cameras"}), "", "Hi", "", {}},
        };
        for (Case const& c : cases) {
            // fromCommand() gives null for a line it can't parse, so the task is checked before it
            // is used.
            std::unique_ptr<dvr::EmailTask> const task(dvr::EmailTask::fromCommand(c.line));
            REQUIRE CHECK(task);
            CHECK_CASE_EQUAL(c.name, std::string(c.recipients), task->getMessage().getHeaders().getRecipients().getUTF8());
            CHECK_CASE_EQUAL(c.name, std::string(c.subject), task->getMessage().getHeaders().getHeader(dvr::US("Subject")).getUTF8());
            CHECK_CASE_EQUAL(c.name, std::string(c.message), task->getMessage().text().getUTF8());
            std::vector<std::string> cameras;
            for (auto const& name : task->getCameraNames())
                cameras.push_back(name.getUTF8());
            // Comparing the vectors checks the order of the names as well as their presence.
            CHECK_CASE(c.name, cameras == c.cameras);
        }
    }

    TEST_FIXTURE(CoreFixture, AMailWithABadParameterIsNotSent)
    {
        // The bracket in "[open" is never closed. This spoils the whole line, although recipients
        // and message are well formed.
        dvrCommand const bad = command("email", {"recipients=a%40example.org", "subject=[open", "message=x"});
        // Made before the call so that it can catch what the call logs.
        dvr::testing::LogCapture log;
        core.email(bad);
        // The log repeats the parameters as they were given, still encoded: "%40" is not turned
        // into "@".
        CHECK(log.contains("Syntax error: email recipients=a%40example.org subject=[open message=x"));
        // The same line gives no task, so there is nothing that could be sent.
        CHECK(dvr::EmailTask::fromCommand(bad) == nullptr);
    }

    // A mail of a login (a rule action it stored) carries only pictures of cameras it may see.
    TEST_FIXTURE(CoreFixture, AMailCarriesOnlyPicturesOfCamerasTheLoginMaySee)
    {
        dvrSharedObject<dvrDevice> const board = makeDevice("board");
        dvrSharedObject<dvrCamera> const yard = makeCamera(board, 0, "yard");
        dvrSharedObject<dvrCamera> const gate = makeCamera(board, 1, "gate");
        dvrSharedObject<dvrUser> staff;
        {
            // Users and groups are set up under the system login, which ends with this block.
            dvr::testing::SystemLogin const system;
            core.getUserManager()->addUser(dvr::US("admin"), dvr::UString(), boost::none);
            staff = core.getUserManager()->addUser(dvr::US("staff"), dvr::UString(), boost::none);
            std::shared_ptr<dvrGroup> const group = core.getGroupManager()->createGroup(dvr::US("Staff"));
            // The general permission is taken away first and gate alone is then permitted, so yard
            // is an existing camera that staff may not see.
            group->handleCommand(command("set", {"group", group->getName().getUTF8(), "permitallcameras", "int", "0"}));
            group->handleCommand(
                command("set", {"group", group->getName().getUTF8(), "permittedcameras", "string", gate->getName().getUTF8()}));
            staff->handleCommand(command("set", {"user", "staff", "group", "string", group->getName().getUTF8()}));
        }
        // One camera that is not permitted, one that is, and one that does not exist.
        dvrCommand const mail = command("email", {"recipients=a%40example.org", "subject=Alarm", "cameras=[yard][gate][nosuchcamera]"});
        // Builds a new task at each call, because the names depend on who is logged in when the
        // task is made.
        auto const names = [&mail] {
            std::unique_ptr<dvr::EmailTask> const task(dvr::EmailTask::fromCommand(mail));
            std::vector<std::string> shown;
            for (dvr::UString const& name : task->getCameraNames())
                shown.push_back(name.getUTF8());
            return shown;
        };
        {
            dvr::testing::SystemLogin const system;
            // The system login keeps all three names, even the one without a camera.
            CHECK(names() == (std::vector<std::string>{"yard", "gate", "nosuchcamera"}));
        }
        // Clears the login state so that loginAs() starts from a fresh one.
        dvr::LoginState::current() = dvr::LoginState();
        core.loginAs(staff);
        // Besides yard, the unknown name is gone too: with no camera behind it, there is nothing
        // the login may see.
        CHECK(names() == std::vector<std::string>{"gate"});
        core.logout(command("logout", {}));
        // With nobody logged in no name is left, not even gate.
        CHECK(names().empty());
    }

    TEST_FIXTURE(CoreFixture, PicturesOfTheNamedCamerasAreAttachedInOrder)
    {
        dvrSharedObject<dvrDevice> const board = makeDevice("board");
        // Makes a camera with a square grey picture; the width serves as height too.
        auto const withPicture = [&](std::string const& id, int width) {
            dvrSharedObject<dvrCamera> const camera = makeCamera(board, 0, id);
            // A cast to a reference throws if the core made another type of camera, so no null
            // check is needed.
            auto& boardCamera = dynamic_cast<BoardCamera&>(*camera);
            boardCamera.picture.width = width;
            boardCamera.picture.height = width;
            // Three bytes per pixel: width 16 gives 16 * 16 * 3 = 768 bytes, and width 0 gives
            // none.
            boardCamera.picture.rgb.assign(static_cast<std::size_t>(width * width * 3), 0x80);
        };
        withPicture("yard", 16);
        withPicture("gate", 8);
        // This camera exists but has no picture to give.
        withPicture("dark", 0);

        // The mail names gate before yard while yard was made first, so the result shows whether
        // the mail's order is followed.
        dvr::EmailTask task(dvr::EmailMessage(dvr::generateDefaultEmailHeader(dvr::UString(), dvr::UString()), dvr::US("text")),
                            {dvr::US("gate"), dvr::US("nosuchcamera"), dvr::US("dark"), dvr::US("yard")});
        task.attachPictures();
        auto const& attachments = task.getMessage().attachments();
        // Four names give two attachments: the unknown camera and the one without a picture are
        // passed over and leave no empty entry.
        REQUIRE CHECK_EQUAL(2u, attachments.size());
        CHECK_EQUAL("gate.jpg", attachments[0].name().getUTF8());
        CHECK_EQUAL("yard.jpg", attachments[1].name().getUTF8());
        for (auto const& attachment : attachments) {
            CHECK_EQUAL("image/jpeg", attachment.mimeType().getUTF8());
            REQUIRE CHECK(attachment.bytes().size() > 4);
            // A JPEG file begins with the bytes FF D8. The size check above makes both indexes
            // valid.
            CHECK(attachment.bytes()[0] == 0xFF && attachment.bytes()[1] == 0xD8);
        }
    }

    TEST_FIXTURE(CoreFixture, BookmarksAreWrittenOnlyWhileTheCollectionExists)
    {
        // Before the start-up has made the collection: nothing added, and the verb says so.
        CHECK(!core.bookmark(command("bookmark", {"nothing_yet"})));

        // Declared outside the block so that the folder outlives the collection and its files can
        // be read afterwards.
        dvr::testing::TempFolder folder;
        {
            dvrBookmarkCollection collection(dvr::UString::fromUTF8(folder.path().string()));
            {
                // The pointer is changed only under its mutex. The inner block releases the lock
                // before bookmark() is called below.
                std::lock_guard const lock(g_bookmarksMutex);
                g_bookmarks = &collection;
            }
            CHECK(core.bookmark(command("bookmark", {"door_opened"})));
            CHECK_EQUAL(1u, collection.getBookmarks().size());
            // Locals are destroyed in reverse order, so the pointer is already null, and the lock
            // released, when the collection goes away.
            std::lock_guard const lock(g_bookmarksMutex);
            g_bookmarks = nullptr;
        }
        // After quit has deleted it.
        CHECK(!core.bookmark(command("bookmark", {"too_late"})));

        std::vector<std::string> names;
        std::vector<std::string> texts;
        for (auto const& entry : std::filesystem::directory_iterator(folder.path())) {
            names.push_back(entry.path().filename().string());
            texts.push_back(dvr::testing::TempFolder::read(entry.path()));
        }
        // One file proves that neither refused bookmark wrote anything. The underscore of
        // "door_opened" has become a space, and a newline ends the text.
        CHECK(texts == std::vector<std::string>{"door opened\n"});
        CHECK_EQUAL(1u, names.size());
        // CHECK_EQUAL lets the test go on after a failure, so names[0] needs its own guard.
        if (names.size() == 1)
            CHECK(std::regex_match(names[0], std::regex("[0-9]+_[0-9]+\\.kbookmark")));
    }
}
