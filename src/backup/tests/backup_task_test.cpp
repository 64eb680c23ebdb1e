// Tests of the backup task on recordings written by the store's writer: what is copied and counted,
// the keyframe lead-in without repeats, the checks of the result with the store's own check, the
// prompts of unreadable frames, rights, and the runs that end on an error.
#include "backup/backup_task.h"
#include "backup/tests/backup_fixture.h"

#include "runtime/notify_error_data.h"
#include "runtime/observer.h"
#include "store/running_store.h"
#include "store/store_check.h"
#include "testing/case_check.h"
#include "testing/log_capture.h"
#include "testing/temp_folder.h"

#include <UnitTest++/UnitTestPP.h>

#include <wx/thread.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace {

using backup_fixture::at;
using backup_fixture::frames;
using backup_fixture::kStart;
using dvr::US;

using BackupServices = backup_fixture::Services;

dvrCameraID const cameraA(3, 0);
dvrCameraID const cameraB(4, 0);

dvrRecordSearch searchOf(std::vector<dvrCameraID> const& cameras, std::int64_t fromMs, std::int64_t toMs)
{
    dvrRecordSearch search;
    search.begin = at(fromMs);
    search.end = at(toMs);
    for (dvrCameraID const& camera : cameras)
        search.getCameras()[camera] = dvrRecordSearch::SearchArea();
    return search;
}

// A backup folder to be made inside a temporary folder.
struct Target {
    dvr::testing::TempFolder folder;
    std::filesystem::path backup = folder.file("backup");
    dvr::UString path() const { return dvr::UString::fromUTF8(backup.string()); }
    // The backup's rows, checked against its page files by the store's check.
    dvr::StoreCheckResult check() const { return dvr::StoreCheck(backup, backup / "index.db").run(); }
    std::vector<std::int64_t> times(dvrCameraID const& camera) const
    {
        std::vector<std::int64_t> found;
        for (dvr::StoreRow const& row : check().rows)
            if (row.camera == camera.toInt64())
                found.push_back(row.timeMs - std::int64_t{kStart} * 1000);
        std::sort(found.begin(), found.end());
        return found;
    }
};

// Answers every error prompt with the choices given, in turn, then with "Ignore"; notes the messages.
class PromptAnswers final : public dvrObserver {
public:
    explicit PromptAnswers(dvr::Task& task, std::vector<unsigned> choices = {}) : m_choices(std::move(choices))
    {
        task.addObserver(this, DVR_NOTIFY_ERROR);
    }
    ~PromptAnswers() override { detachNotifiers(); }

    using dvrObserver::receiveNotify;
    void receiveNotify(dvrNotifier*, dvrNotifyFlag, dvrNotifyData* data) override
    {
        auto* const prompt = dynamic_cast<dvrNotifyErrorData*>(data);
        if (prompt == nullptr)
            return;
        std::lock_guard const lock(m_lock);
        messages.push_back(std::string(prompt->getMessage().utf8_str()));
        options = prompt->getOptions().size();
        preselected = prompt->getChoice();
        unsigned const choice = m_next < m_choices.size() ? m_choices[m_next++] : 0;
        prompt->selectOption(choice);
        prompt->setUserSelection(true);
        prompt->getSemaphore()->Post();
    }

    std::vector<std::string> messages;
    std::size_t options = 0;
    unsigned preselected = 99;

private:
    std::mutex m_lock;
    std::vector<unsigned> m_choices;
    std::size_t m_next = 0;
};

} // namespace

SUITE(BackupTask)
{
    // A recorded stretch of 150 s is copied in chunks of 60, 60 and 30 s: every frame once, the
    // progress counting each recorded second against a maximum of 150, and the backup's index naming
    // complete records of its own page files. Opened as a folder source, it lists the camera.
    TEST_FIXTURE(BackupServices, ABackupHoldsEveryWantedFrameOnce)
    {
        source.record(cameraA, frames(0, 150'000, 500, 4));
        Target target;
        dvrBackupTask task(searchOf({cameraA}, 0, 150'000), {cameraA}, source.source(), target.path(), 0);
        CHECK_EQUAL(0, task.getProgress());
        CHECK_EQUAL(0, task.getProgressMax());
        task.execute();

        CHECK(!task.hasFailed());
        CHECK_EQUAL(150, task.getProgressMax());
        CHECK_EQUAL(150, task.getProgress());
        dvr::StoreCheckResult const result = target.check();
        CHECK_EQUAL("", result.error);
        CHECK(result.faults.empty());
        std::vector<std::int64_t> expected;
        for (std::int64_t ms = 0; ms < 150'000; ms += 500)
            expected.push_back(ms);
        CHECK(expected == target.times(cameraA));

        std::set<dvrCameraID> streams;
        dvrRecordSource(dvr::UString(), target.path()).queryStreams(streams);
        CHECK(streams == std::set<dvrCameraID>{cameraA});
        CHECK(std::filesystem::exists(target.backup / "a"));
    }

    // The window, gaps and lead-ins: each row decides which frames of the source land in the backup.
    // A window starting between keyframes gets its camera's frames from the keyframe before on (not
    // counted); a gap of the recordings is skipped; a camera outside the search is still copied in the
    // wanted seconds, and a camera of the search outside the cameras set only shapes them.
    TEST_FIXTURE(BackupServices, TheWantedSecondsAndLeadInsDecideWhatIsCopied)
    {
        // Camera A: 0-20 s and 620-640 s, a frame each second, keyframes every 5 s. Camera B: 0-40 s.
        std::vector<backup_fixture::Frame> a = frames(0, 20'000, 1000, 5);
        for (backup_fixture::Frame const& frame : frames(620'000, 640'000, 1000, 5))
            a.push_back(frame);
        source.record(cameraA, a);
        source.record(cameraB, frames(0, 40'000, 1000, 5));

        struct Case {
            char const* name;
            std::vector<dvrCameraID> searched;
            std::set<dvrCameraID> copied;
            std::int64_t fromMs;
            std::int64_t toMs;
            std::vector<std::int64_t> framesA; // in s
            std::vector<std::int64_t> framesB;
            int maximum;
        } const cases[] = {
            {"mid-group start", {cameraA}, {cameraA}, 7'000, 12'000, {5, 6, 7, 8, 9, 10, 11}, {}, 5},
            {"gap skipped", {cameraA}, {cameraA}, 18'000, 622'000, {15, 16, 17, 18, 19, 620, 621}, {}, 4},
            {"camera outside the search", {cameraA}, {cameraA, cameraB}, 2'000, 4'000, {0, 1, 2, 3}, {0, 1, 2, 3}, 2},
            {"camera only searched", {cameraA, cameraB}, {cameraB}, 30'000, 32'000, {}, {30, 31}, 2},
        };
        for (Case const& test : cases) {
            Target target;
            dvrBackupTask task(searchOf(test.searched, test.fromMs, test.toMs), test.copied, source.source(),
                               target.path(), 0);
            task.execute();
            auto seconds = [&](dvrCameraID const& camera) {
                std::vector<std::int64_t> found;
                for (std::int64_t const ms : target.times(camera))
                    found.push_back(ms / 1000);
                return found;
            };
            CHECK_CASE(test.name, seconds(cameraA) == test.framesA);
            CHECK_CASE(test.name, seconds(cameraB) == test.framesB);
            CHECK_CASE_EQUAL(test.name, test.maximum, task.getProgressMax());
            CHECK_CASE(test.name, target.check().ok());
        }
    }

    // With a motion area on, two stretches of motion inside one group of pictures: the second
    // stretch's lead-in starts 1 ms after the last frame the first one copied, so no frame is copied
    // twice and the backup holds one row per frame.
    TEST_FIXTURE(BackupServices, LeadInsNeverRepeatFramesCopiedBefore)
    {
        source.record(cameraA, frames(0, 60'000, 1000, 60, [](std::int64_t ms) {
                          return (ms >= 10'000 && ms < 20'000) || (ms >= 30'000 && ms < 40'000);
                      }));
        Target target;
        dvrRecordSearch search = searchOf({cameraA}, 0, 60'000);
        search.getCameras()[cameraA].areaSearch = true;
        dvrBackupTask task(search, {cameraA}, source.source(), target.path(), 0);
        task.execute();

        std::vector<std::int64_t> expected;
        for (std::int64_t s = 0; s < 40; ++s)
            expected.push_back(s * 1000);
        CHECK(expected == target.times(cameraA));
        CHECK(target.check().ok());
        CHECK_EQUAL(20, task.getProgressMax());
    }

    // A frame whose page file cannot be read asks "Ignore" (preselected) or "Retry": "Retry" reads
    // again, "Ignore" leaves the frame out; without anyone to ask, the frame is ignored. The other
    // frames are copied and the seconds still count.
    TEST_FIXTURE(BackupServices, UnreadableFramesAreRetriedOrIgnored)
    {
        source.record(cameraA, frames(0, 4'000, 1000, 1));
        // Every record lies in the first page; the page file goes, the index stays.
        std::filesystem::path const page = source.index.folder.file("a") / "vlx0000.tt";
        std::filesystem::path const kept = source.index.folder.file("kept.tt");
        std::filesystem::rename(page, kept);

        {
            Target target;
            dvrBackupTask task(searchOf({cameraA}, 0, 4'000), {cameraA}, source.source(), target.path(), 0);
            PromptAnswers answers(task, {1});
            dvr::testing::LogCapture log;
            task.execute();
            REQUIRE CHECK_EQUAL(5u, answers.messages.size()); // one retry, then one prompt per frame
            CHECK(answers.messages[0].find("Error reading frame from file") != std::string::npos);
            CHECK(answers.messages[0].find("vlx0000.tt") != std::string::npos);
            CHECK_EQUAL(answers.messages[0], answers.messages[1]);
            CHECK_EQUAL(2u, answers.options);
            CHECK_EQUAL(0u, answers.preselected);
            CHECK(target.times(cameraA).empty());
            CHECK_EQUAL(4, task.getProgress());
        }
        {
            Target target;
            dvrBackupTask task(searchOf({cameraA}, 0, 4'000), {cameraA}, source.source(), target.path(), 0);
            dvr::testing::LogCapture log;
            task.execute();
            CHECK(target.times(cameraA).empty());
            CHECK_EQUAL(4, task.getProgress());
        }

        // Retrying after the file is back reads the frame.
        Target target;
        dvrBackupTask task(searchOf({cameraA}, 0, 4'000), {cameraA}, source.source(), target.path(), 0);
        struct PutBack final : dvrObserver {
            PutBack(dvr::Task& task, std::filesystem::path from, std::filesystem::path to)
                : m_from(std::move(from)), m_to(std::move(to))
            {
                task.addObserver(this, DVR_NOTIFY_ERROR);
            }
            ~PutBack() override { detachNotifiers(); }
            using dvrObserver::receiveNotify;
            void receiveNotify(dvrNotifier*, dvrNotifyFlag, dvrNotifyData* data) override
            {
                auto* const prompt = dynamic_cast<dvrNotifyErrorData*>(data);
                std::error_code ignored;
                std::filesystem::rename(m_from, m_to, ignored);
                prompt->selectOption(1);
                prompt->setUserSelection(true);
                prompt->getSemaphore()->Post();
            }
            std::filesystem::path m_from;
            std::filesystem::path m_to;
        } const putBack(task, kept, page);
        dvr::testing::LogCapture log;
        task.execute();
        CHECK((std::vector<std::int64_t>{0, 1000, 2000, 3000}) == target.times(cameraA));
    }

    // Only what the login may see is copied: a hidden camera's frames stay out, and without the right
    // to recordings nothing is copied at all (progress 1 of 1). An import into the own store needs
    // "c_recimport".
    TEST_FIXTURE(BackupServices, OnlyCamerasTheLoginMaySeeAreCopied)
    {
        source.record(cameraA, frames(0, 3'000, 1000, 1));
        source.record(cameraB, frames(0, 3'000, 1000, 1));
        rights.hidden = {cameraB.toInt64()};
        {
            Target target;
            dvrBackupTask task(searchOf({cameraA, cameraB}, 0, 3'000), {cameraA, cameraB}, source.source(),
                               target.path(), 0);
            task.execute();
            CHECK_EQUAL(3u, target.times(cameraA).size());
            CHECK(target.times(cameraB).empty());
        }
        {
            rights.held.clear();
            Target target;
            dvrBackupTask task(searchOf({cameraA}, 0, 3'000), {cameraA}, source.source(), target.path(), 0);
            task.execute();
            CHECK(target.times(cameraA).empty());
            CHECK_EQUAL(1, task.getProgress());
            CHECK_EQUAL(1, task.getProgressMax());
        }

        // The import: the own store stays untouched without "c_recimport", and takes the frames with it.
        backup_fixture::Recording own;
        std::unique_ptr<dvrFileSystem> ownStore = own.index.smallStore();
        dvr::RunningStoreScope const running(ownStore.get());
        rights.held = {"c_rec"};
        dvrBackupTask refused(searchOf({cameraA}, 0, 3'000), {cameraA}, source.source(), dvr::UString(), 0);
        refused.execute();
        rights.held = {"c_rec", "c_recimport"};
        dvrBackupTask import(searchOf({cameraA}, 0, 3'000), {cameraA}, source.source(), dvr::UString(), 0);
        import.execute();
        ownStore->stopFileWrite();
        CHECK_EQUAL(3u, own.index.rows("SELECT id FROM Datum").size());
    }

    // Runs that cannot copy end on an error and copy nothing: a target folder that holds a backup
    // already (the first stays as it was), a missing parent of a target path without a final
    // separator, and a source without an index database.
    TEST_FIXTURE(BackupServices, RunsThatCannotCopyEndOnAnError)
    {
        source.record(cameraA, frames(0, 2'000, 1000, 1));
        Target target;
        dvrBackupTask first(searchOf({cameraA}, 0, 2'000), {cameraA}, source.source(), target.path(), 0);
        first.execute();
        REQUIRE CHECK_EQUAL(2u, target.times(cameraA).size());
        {
            dvr::testing::LogCapture log;
            dvrBackupTask again(searchOf({cameraA}, 0, 2'000), {cameraA}, source.source(), target.path(), 0);
            again.execute();
            CHECK(again.hasFailed());
            CHECK(log.contains("Failed to create the database"));
            CHECK_EQUAL(2u, target.times(cameraA).size());
        }
        {
            dvr::testing::LogCapture log;
            std::string const missing = (target.folder.file("missing") / "deeper" / "backup").string();
            dvrBackupTask nested(searchOf({cameraA}, 0, 2'000), {cameraA}, source.source(),
                                 dvr::UString::fromUTF8(missing), 0);
            nested.execute();
            CHECK(nested.hasFailed());
            // With a final separator the missing parent is made first.
            dvrBackupTask separated(searchOf({cameraA}, 0, 2'000), {cameraA}, source.source(),
                                    dvr::UString::fromUTF8(target.folder.file("parent").string() + "/child/"), 0);
            separated.execute();
            CHECK(!separated.hasFailed());
            CHECK(std::filesystem::exists(target.folder.file("parent") / "child" / "index.db"));
        }
        {
            dvr::testing::LogCapture log;
            dvr::testing::TempFolder empty;
            Target other;
            dvrBackupTask task(searchOf({cameraA}, 0, 2'000), {cameraA},
                               dvrRecordSource(dvr::UString(), dvr::UString::fromUTF8(empty.path().string())),
                               other.path(), 0);
            task.execute();
            CHECK(task.hasFailed());
            CHECK(log.contains("Failed to open the index database"));
            CHECK(other.times(cameraA).empty());
        }
    }

    // An abort before the run is cleared by it; an abort during the run (from the first progress
    // report) stops the copy early.
    TEST_FIXTURE(BackupServices, AbortsStopTheCopyOnlyWhileItRuns)
    {
        source.record(cameraA, frames(0, 130'000, 1000, 5));
        {
            Target target;
            dvrBackupTask task(searchOf({cameraA}, 0, 130'000), {cameraA}, source.source(), target.path(), 0);
            task.abort();
            task.execute();
            CHECK_EQUAL(130u, target.times(cameraA).size());
        }
        Target target;
        dvrBackupTask task(searchOf({cameraA}, 0, 130'000), {cameraA}, source.source(), target.path(), 0);
        struct AbortOnCopy final : dvrObserver {
            explicit AbortOnCopy(dvrBackupTask& task) : m_task(task) { task.addObserver(this, DVR_NOTIFY_CHANGED); }
            ~AbortOnCopy() override { detachNotifiers(); }
            using dvrObserver::receiveNotify;
            void receiveNotify(dvrNotifier*, dvrNotifyFlag, dvrNotifyData*) override
            {
                if (m_task.getProgress() > 0)
                    m_task.abort();
            }
            dvrBackupTask& m_task;
        } const stopper(task);
        task.execute();
        CHECK(target.times(cameraA).size() < 130u);
        CHECK(task.getProgress() < task.getProgressMax());
    }
}
