// The entity file: loading at start, saving through the plain writer (write, close, reopen, check),
// the byte-order mark, the checksum companion, unchanged content left alone, damaged files, and the
// deferred saves driven by the main loop's tick on a replaceable clock.
#include "objects/entity_file.h"

#include "objects/entity_manager.h"
#include "objects/tests/recorder_fixture.h"
#include "runtime/mutex.h"
#include "runtime/task_scheduler.h"
#include "testing/case_check.h"
#include "testing/eventually.h"
#include "testing/log_capture.h"
#include "testing/temp_folder.h"
#include "text/checksum_file.h"
#include "tools/clock.h"

#include <UnitTest++/UnitTestPP.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <optional>
#include <thread>
#include <vector>

using dvr::testing::eventually;

namespace {

using dvr::UString;
using recorder_fixture::dump;
using recorder_fixture::Login;
using recorder_fixture::Recorder;

std::string const bom = "\xEF\xBB\xBF";

std::string const savedError = "+\n"
                               "+errors/conf-corruption@12345\n"
                               "=errors/conf-corruption@12345/description=Disk%20full\n"
                               "=errors/conf-corruption@12345/details=\n"
                               "=errors/conf-corruption@12345/objectid=\n"
                               "=errors/conf-corruption@12345/resolved=0\n"
                               "=errors/conf-corruption@12345/time=0\n";

// This process plays recorder `number` on every thread (the save runs on a worker of the scheduler),
// with the recorder's tree as the manager of the calling thread and the system login there, in a
// program without a core (no scheduler, no settings writer) and without a main loop.
class Setup {
public:
    explicit Setup(std::int32_t number) : m_recorder(number), m_scope(m_recorder) { dvr::LocalHost::setNumber(number); }
    ~Setup() { dvr::LocalHost::setNumber(0); }
    Setup(Setup const&) = delete;
    Setup& operator=(Setup const&) = delete;

    dvrEntityManager& manager() { return *m_recorder.manager; }

private:
    objects_fixture::WithoutCore m_withoutCore;
    objects_fixture::MainLoopFake m_withoutMainLoop;
    Recorder m_recorder;
    Recorder::Scope m_scope;
    Login m_system{true};
};

UString pathOf(std::filesystem::path const& file)
{
    return UString::fromUTF8(file.string());
}

ino_t inodeOf(std::filesystem::path const& file)
{
    struct stat info {};
    return ::stat(file.c_str(), &info) == 0 ? info.st_ino : 0;
}

// A task scheduler installed as the core's for the test's duration; taken away before it goes.
class Scheduler {
public:
    Scheduler() = default;
    ~Scheduler()
    {
        m_installed.reset();
        m_scheduler->destroy();
    }
    Scheduler(Scheduler const&) = delete;
    Scheduler& operator=(Scheduler const&) = delete;

private:
    dvr::TaskScheduler* const m_scheduler = new dvr::TaskScheduler(1);
    std::optional<objects_fixture::InstalledCoreServices<objects_fixture::SchedulerFake>> m_installed{std::in_place,
                                                                                                      m_scheduler};
};

// The core's settings writer replaced by one that counts the texts it is given.
class CountingWriter final : public objects_fixture::CoreServicesFake {
public:
    std::size_t count() const
    {
        std::lock_guard lock(m_lock);
        return m_texts.size();
    }
    std::string last() const
    {
        std::lock_guard lock(m_lock);
        return m_texts.empty() ? std::string() : m_texts.back();
    }

    bool writeSettings(UString const&, UString const& text, bool backup) override
    {
        CHECK(backup);
        std::lock_guard lock(m_lock);
        m_texts.push_back(text.getUTF8());
        return true;
    }

private:
    mutable std::mutex m_lock;
    std::vector<std::string> m_texts; // guarded by m_lock
    dvr::ScopedService<dvr::CoreServices> const m_installed{this};
};

TEST(EntityFileLoadSaveReopen)
{
    dvr::testing::TempFolder folder;
    auto const file = folder.write("entities.conf", "+\n+errors/conf-corruption@12345\n"
                                                    "=errors/conf-corruption@12345/description=Disk%20full\n");
    std::string saved;
    {
        Setup setup(12345);
        {
            dvrEntitySynchronizer_file writer(pathOf(file), boost::none);
            auto const error = setup.manager().errors.getElements()->begin()->second;
            CHECK(error->isInitialized());
            CHECK_EQUAL("Disk full", error->description.getValue().getUTF8());

            writer.saveNow();
            CHECK_EQUAL(bom + savedError, folder.read(file));
            CHECK(dvr::checkSHA1sumForFile(pathOf(file)));

            // Unchanged content is not written again: the file stays the same file.
            ino_t const before = inodeOf(file);
            writer.saveNow();
            CHECK_EQUAL(before, inodeOf(file));

            dvr::systemError("second", "Fan stopped", "");
            dvr::resolveSystemError("conf-corruption");
        }
        // Shut-down saves once more, whatever is pending.
        saved = folder.read(file);
        CHECK(saved.find("+errors/second@12345\n") != std::string::npos);
        CHECK(saved.find("=errors/conf-corruption@12345/resolved=1\n") != std::string::npos);
        CHECK(dvr::checkSHA1sumForFile(pathOf(file)));
    }
    // Reopened by a fresh tree, the file gives the same tree, and saving it changes nothing.
    Setup setup(12345);
    dvrEntitySynchronizer_file writer(pathOf(file), boost::none);
    std::string const tree = dump(setup.manager());
    CHECK(tree.find("+errors/second@12345\n=errors/second@12345/description=Fan stopped") != std::string::npos);
    CHECK(tree.find("=errors/conf-corruption@12345/resolved=1") != std::string::npos);
    ino_t const before = inodeOf(file);
    writer.saveNow();
    CHECK_EQUAL(before, inodeOf(file));
    CHECK_EQUAL(saved, folder.read(file));
}

TEST(EntityFileContents)
{
    struct Case {
        char const* name;
        std::string file;
        std::int32_t host;
        std::string loaded; // the tree after loading (recorder_fixture::dump)
        std::string saved;  // the file after the first save, without the byte-order mark
        char const* logged = nullptr;
    };
    std::string const rows =
        "+\n+errors/conf-corruption@12345\n=errors/conf-corruption@12345/description=Disk%20full\n";
    std::string const loaded = "+errors/conf-corruption@12345\n=errors/conf-corruption@12345/description=Disk full";
    std::vector<Case> const cases = {
        {"plain", rows, 12345, loaded, savedError},
        {"with byte-order mark", bom + rows, 12345, loaded, savedError},
        {"another recorder loads but does not save it", rows, 777, loaded, "+\n"},
        {"invalid UTF-8 anywhere loads nothing", rows + "=errors/conf-corruption@12345/details=\xff\n", 12345, "",
         "+\n"},
        {"empty file", "", 12345, "", "+\n"},
        {"damaged rows are skipped one by one",
         "+errors/a@12345\n=errors/a@12345/description=%zz\n=errors/a@12345/details=ok\n#junk\n-\n+errors/b@12345\n",
         12345, "+errors/a@12345\n=errors/a@12345/details=ok\n+errors/b@12345",
         "+\n+errors/a@12345\n=errors/a@12345/description=\n=errors/a@12345/details=ok\n=errors/a@12345/objectid=\n"
         "=errors/a@12345/resolved=0\n=errors/a@12345/time=0\n+errors/b@12345\n=errors/b@12345/description=\n"
         "=errors/b@12345/details=\n=errors/b@12345/objectid=\n=errors/b@12345/resolved=0\n=errors/b@12345/time=0\n",
         "Syntax error decoding row: =errors/a@12345/description=%zz"},
    };
    for (Case const& c : cases) {
        dvr::testing::TempFolder folder;
        auto const file = folder.write("entities.conf", c.file);
        Setup setup(c.host);
        dvr::testing::LogCapture log;
        dvrEntitySynchronizer_file writer(pathOf(file), boost::none);
        CHECK_CASE_EQUAL(c.name, c.loaded, dump(setup.manager()));
        writer.saveNow();
        CHECK_CASE_EQUAL(c.name, bom + c.saved, folder.read(file));
        if (c.logged != nullptr)
            CHECK_CASE(c.name, log.contains(c.logged));
    }
}

TEST(EntityFileMissingStartsEmptyAndIsCreated)
{
    dvr::testing::TempFolder folder;
    auto const file = folder.file("entities.conf");
    Setup setup(12345);
    dvr::testing::LogCapture log;
    {
        dvrEntitySynchronizer_file writer(pathOf(file), boost::none);
        CHECK_EQUAL("", dump(setup.manager()));
    }
    CHECK(log.messages().empty());
    CHECK_EQUAL(bom + "+\n", folder.read(file));
    CHECK(dvr::checkSHA1sumForFile(pathOf(file)));
}

TEST(EntityFileWriteFailureRaisesAnError)
{
    dvr::testing::TempFolder folder;
    // The file's folder does not exist: the temporary file cannot be made.
    UString const file = pathOf(folder.file("missing/entities.conf"));
    Setup setup(12345);
    {
        dvrEntitySynchronizer_file writer(file, boost::none);
        writer.saveNow();
    }
    dvrSharedObject<dvrEntity> holder;
    auto const* error = dynamic_cast<dvr::Error*>(
        setup.manager().findChild(dvrEntityPath(setup.manager().errors.getPath(),
                                                dvrEntityId(UString("settingsfilefail-") + file, UString("12345"))),
                                  holder));
    REQUIRE CHECK(error != nullptr);
    CHECK_EQUAL(file, error->details.getValue());
    CHECK(!error->description.getValue().empty());
}

TEST(EntityFileSavesAfterTicks)
{
    dvr::testing::TempFolder folder;
    auto const file = folder.write("entities.conf", "+\n");
    Setup setup(12345);
    dvr::FixedClock clock(dvrTime(5000));
    CountingWriter writer;
    auto const tick = [](dvrEntitySynchronizer_file& synchronizer) {
        synchronizer.receiveNotify(nullptr, DVR_NOTIFY_REFRESH, nullptr);
    };
    {
        dvrEntitySynchronizer_file synchronizer(pathOf(file), boost::none);
        {
            // No scheduler: ticks queue nothing.
            dvr::systemError("a", "one", "");
            clock.set(dvrTime(6000));
            tick(synchronizer);
        }
        Scheduler scheduler;
        tick(synchronizer);
        CHECK(eventually([&] { return writer.count() == 1; }));
        CHECK(writer.last().find("+errors/a@12345\n") != std::string::npos);

        // Quiet: no change, no save.
        clock.set(dvrTime(6010));
        tick(synchronizer);

        // A burst of changes within the second of that save waits until two whole seconds have begun.
        clock.set(dvrTime(6010, 300));
        dvr::systemError("b", "two", "");
        dvr::systemError("c", "three", "");
        tick(synchronizer);
        CHECK(eventually([&] { return writer.count() == 2; }));
        clock.set(dvrTime(6011, 999));
        dvr::resolveSystemError("b");
        tick(synchronizer);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        CHECK_EQUAL(2u, writer.count());
        clock.set(dvrTime(6012));
        tick(synchronizer);
        CHECK(eventually([&] { return writer.count() == 3; }));
        CHECK(writer.last().find("=errors/b@12345/resolved=1\n") != std::string::npos);
        CHECK(writer.last().find("+errors/c@12345\n") != std::string::npos);
        tick(synchronizer);
        clock.set(dvrTime(6100));
        tick(synchronizer);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        CHECK_EQUAL(3u, writer.count());
    }
    // Shut-down saves once more.
    CHECK_EQUAL(4u, writer.count());
}

// A save that raises or resolves a system error while the process's writer is destroyed: the
// destruction waits for that save, and the save gets the manager's mutex.
class ErrorRaisingWriter final : public objects_fixture::CoreServicesFake {
public:
    bool entered() const { return m_entered.load(); }

    bool writeSettings(UString const&, UString const&, bool) override
    {
        if (m_entered.exchange(true))
            return true;
        // Whoever destroys the writer takes the mutex for writing at once if it ever does: wait a
        // bounded while for that, then ask for the mutex as an error report does.
        auto const until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < until) {
            bool free = false;
            dvrMutexLocker const probe(g_entityManagerMutex, &free, true);
            if (!free)
                break;
            std::this_thread::yield();
        }
        dvr::resolveSystemError("a");
        return true;
    }

private:
    std::atomic<bool> m_entered{false};
    dvr::ScopedService<dvr::CoreServices> const m_installed{this};
};

TEST(EntityFileWriterGoesWhileItsSaveReportsThroughTheManager)
{
    dvr::testing::TempFolder folder;
    auto const file = folder.write("entities.conf", "+\n");
    Setup setup(12345);
    dvr::FixedClock clock(dvrTime(5000));
    ErrorRaisingWriter writer;
    Scheduler scheduler;
    g_entityManagerWriter = new dvrEntitySynchronizer_file(pathOf(file), boost::none);
    dvr::systemError("a", "one", "");
    clock.set(dvrTime(6000));
    g_entityManagerWriter->receiveNotify(nullptr, DVR_NOTIFY_REFRESH, nullptr);
    REQUIRE CHECK(eventually([&] { return writer.entered(); }));

    auto destroyed = std::async(std::launch::async, [] { dvr::deleteEntityManagerWriter(); });
    if (destroyed.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        std::fprintf(stderr, "The writer's destruction and its running save wait for each other\n");
        std::_Exit(EXIT_FAILURE);
    }
    CHECK(g_entityManagerWriter == nullptr);
}

} // namespace
