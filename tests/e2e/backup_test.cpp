// A backup and clips of what the daemon recorded: the daemon records the local GStreamer source, this
// process backs the recording up into a folder of the build tree's test output (checked with the
// store's own check), opens that folder as a backup device, and exports clips of one and of four
// cameras from the backup camera's recordings, read back with ffprobe and ffmpeg.
#include "daemon_home.h"
#include "daemon_process.h"

#include "backup/backup_task.h"
#include "backup/clip_logo.h"
#include "image/logo_picture.h"
#include "backup/multi_clip_task.h"
#include "backup/tests/backup_fixture.h"
#include "cameras/playback_camera.h"
#include "database/time_lookup.h"
#include "devices/camera_backup.h"
#include "devices/device_backup.h"
#include "devices/type_registry.h"
#include "dewarp/object_tree_services.h"
#include "image/tests/picture_settings.h"
#include "objects/main_loop.h"
#include "playback/view_index_sql.h"
#include "records/record_frame_caches.h"
#include "runtime/task_scheduler.h"
#include "store/store_check.h"
#include "testing/temp_folder.h"
#include "tools/installation_layout.h"
#include "users/global_state.h"

#include <UnitTest++/UnitTestPP.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "network/tests/local_rtsp_source.h"

using namespace std::chrono_literals;
using dvr::e2e::DaemonProcess;
using dvr::e2e::startedLine;

namespace {

using dvr::US;

// Standard error is folded into the returned text and the exit status is dropped, so a caller sees
// a failure only through what the command printed.
std::string run(std::string const& command)
{
    std::string output;
    FILE* const pipe = popen((command + " 2>&1").c_str(), "r");
    // A text of its own, not an empty string, because the last check of the test takes empty
    // output as success.
    if (pipe == nullptr)
        return "popen failed";
    std::array<char, 512> chunk{};
    // A line longer than 511 characters arrives in several chunks; appending them restores it.
    while (std::fgets(chunk.data(), chunk.size(), pipe) != nullptr)
        output += chunk.data();
    pclose(pipe);
    return output;
}

// Opens the store anew on each call. A failed read counts as no rows, so the test can poll while
// the daemon is still setting up its index.
std::vector<dvr::StoreRow> rowsOf(std::filesystem::path const& root, std::filesystem::path const& index)
{
    return dvr::StoreCheck(root, index).readRows().value_or(std::vector<dvr::StoreRow>());
}

class RunningState : public dvr::GlobalState {
public:
    dvrSettingSet* globalSettings() override { return nullptr; }
    bool isInitializing() override { return false; }
};

class NoDewarpers : public dvr::DewarperObjectTree {
public:
    std::vector<dvrSharedObject<dvrObject>> objects() override { return {}; }
    dvrSharedObject<dvrObject> object(dvr::UString const&) override { return {}; }
};

// Answers each lookup with an empty handle. The out parameter is overwritten, so a handle the
// caller already held in it cannot pass for a found cache.
class NoFrameCaches : public dvr::RecordFrameCaches {
public:
    void findFrameCache(dvrRecordSource const&, dvrSharedObject<dvrFrameCache const>& cache) override
    {
        cache = dvrSharedObject<dvrFrameCache const>();
    }
};

// A plain 64 x 32 logo of two colours.
class TestLogo : public dvr::LogoPicture {
public:
    dvrImage logo() override
    {
        dvrImage picture = dvr::blackPicture(64, 32);
        auto* const pixels = const_cast<std::uint8_t*>(picture.getPlane(0));
        // Pixels take 4 bytes and rows of 64 follow each other, so i % 64 is the column. The left
        // half sets byte 0 of the pixel, the right half byte 2: i = 69 is column 5 of the second
        // row and sets byte 276, i = 40 sets byte 162.
        for (unsigned i = 0; i < 64 * 32; ++i)
            pixels[4 * i + (i % 64 < 32 ? 0 : 2)] = 255;
        return picture;
    }
};

// The services of backups and clips in this process, with the packaged Roboto Bold as the stamp's font.
struct Services {
    // The body runs after all members are initialised, so the resources folder exists and the
    // scheduler, declared last, can be handed to the rights.
    Services()
    {
        std::filesystem::create_directories(resources.file("fonts"));
        std::filesystem::create_symlink("/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Bold.ttf",
                                        resources.file("fonts") / "Roboto-Bold.ttf");
        resources.write("brand.json", "{\"productname\": \"Vorelt\"}\n");
        // Starts from the current layout and replaces the resources directory alone, so the other
        // paths keep their values.
        dvr::InstallationLayout layout = dvr::installationLayout();
        layout.resourcesDirectory = dvr::UString::fromUTF8(resources.path().string());
        dvr::setInstallationLayout(layout);
        rights.scheduler = scheduler;
    }
    // The scheduler is a raw pointer that no member destructor releases. This body runs before the
    // members go, so the services are still installed while it is destroyed.
    ~Services() { scheduler->destroy(); }

    // Members are destroyed in reverse order, so the declaration order matters: the folder
    // outlasts everything else, and viewIndex and timeLookups each stand before the ScopedService
    // that points at them.
    dvr::testing::TempFolder resources;
    dvr::ScopedService<dvr::RecordIndexes> const indexes{&dvr::recordSourceIndexes()};
    database_fixture::DatabaseRightsFake databaseRights{[](dvr::UString const&) { return true; }};
    dvr::Installed<dvr::DeviceServices, devices_fixture::ListedObjects> devices;
    backup_fixture::Rights rights;
    dvr::Installed<dvr::LogoPicture, TestLogo> logo;
    dvr::Installed<dvr::ImageSettings, image_test::PictureSettings> pictureSettings;
    dvr::Installed<dvr::DewarperObjectTree, NoDewarpers> dewarpers;
    objects_fixture::MainLoopFake mainLoop;
    dvr::Installed<dvr::GlobalState, RunningState> globals;
    dvr::Installed<dvr::RecordFrameCaches, NoFrameCaches> frameCaches;
    dvr::SqlViewIndex viewIndex;
    dvr::ScopedService<dvr::ViewIndex> const viewIndexInstalled{&viewIndex};
    dvr::IndexTimeLookups timeLookups;
    dvr::ScopedService<dvr::TimeLookups> const timeLookupsInstalled{&timeLookups};
    dvr::TaskScheduler* scheduler = new dvr::TaskScheduler(2);
};

} // namespace

SUITE(DaemonBackup)
{
    TEST(ABackupOfTheDaemonsRecordingPlaysAsABackupDeviceAndExportsClips)
    {
        dvr::testing::LocalRtspSource source("digest", 0, "demo", "demo");
        if (!source.missing().empty()) {
            std::printf("Daemon backup test skipped: %s\n", source.missing().c_str());
            return;
        }
        REQUIRE CHECK(source.port() > 0);

        // What this test leaves for a look afterwards: the backup folder and the clips.
        std::filesystem::path const output = VORELT_TEST_OUTPUT_DIR;
        // Clears the whole directory so that no backup or clip of an earlier run can satisfy a
        // check; the path must therefore belong to this test alone.
        std::filesystem::remove_all(output);
        std::filesystem::create_directories(output);

        dvr::e2e::DaemonHome home;
        std::filesystem::path const captureRoot = home.captureRoot();
        std::filesystem::path const index = home.index();
        REQUIRE CHECK(home.writeSettings(dvr::e2e::recordingSpaceLines() +
                                         dvr::e2e::localRtspCameraLines({.id = "c0000000-0000-4000-8000-000000000042",
                                                                         .port = source.port(),
                                                                         .user = "demo",
                                                                         .password = "demo"})));
        {
            // The inner block confines the daemon's lifetime: it has exited before this process
            // links the index and opens the store for the backup.
            DaemonProcess daemon(home.arguments(), home.options());
            REQUIRE CHECK(daemon.waitForFile(daemon.logFile(), startedLine, 120s));
            auto const deadline = std::chrono::steady_clock::now() + 90s;
            // Running out of time is no failure here; the row count is required after the daemon's
            // exit.
            while (rowsOf(captureRoot, index).size() < 120 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(500ms);
            daemon.signal(SIGTERM);
            // The daemon's exit code after SIGTERM is expected to be 1; value_or turns a wait
            // without a result into -1, which fails the check.
            CHECK_EQUAL(1, daemon.wait(120s).value_or(-1));
        }
        // Read again, because rows may have been added between the last poll and the daemon's
        // exit.
        std::vector<dvr::StoreRow> recorded = rowsOf(captureRoot, index);
        REQUIRE CHECK(recorded.size() >= 120u);
        // The first and last rows give the time range of the backup and the clips, so the order in
        // which the index returned them must not matter.
        std::sort(recorded.begin(), recorded.end(),
                  [](dvr::StoreRow const& a, dvr::StoreRow const& b) { return a.timeMs < b.timeMs; });
        // The record source below is given only the folder, so the index is linked into it under
        // the name index.db, the name it also has in the backup folder.
        std::filesystem::create_symlink(index, captureRoot / "index.db");
        dvrRecordSource const store(dvr::UString(), dvr::UString::fromUTF8(captureRoot.string()));

        // Declared ahead of the tasks, devices and viewers below, so it is destroyed after them.
        Services services;
        std::set<dvrCameraID> cameras;
        store.queryCameras(cameras);
        REQUIRE CHECK_EQUAL(1u, cameras.size());
        dvrCameraID const camera = *cameras.begin();

        // The backup of the whole recording, checked by the store's own check.
        dvrRecordSearch search;
        search.begin = dvrTime::convertMillis(recorded.front().timeMs);
        // One second past the last row keeps that row inside the range even if the end is
        // exclusive: rows from 5000 to 9000 ms give an end of 10000.
        search.end = dvrTime::convertMillis(recorded.back().timeMs + 1000);
        search.getCameras()[camera] = dvrRecordSearch::SearchArea();
        std::filesystem::path const backupFolder = output / "backup";
        dvrBackupTask backup(search, cameras, store, dvr::UString::fromUTF8(backupFolder.string()), 0);
        backup.execute();
        CHECK(!backup.hasFailed());
        // The maximum must be above zero, otherwise a task that did nothing would pass with 0 >=
        // 0.
        CHECK(backup.getProgress() >= backup.getProgressMax() && backup.getProgressMax() > 0);
        dvr::StoreCheckResult const checked = dvr::StoreCheck(backupFolder, backupFolder / "index.db").run();
        CHECK_EQUAL("", checked.error);
        CHECK(checked.faults.empty());
        std::size_t wanted = 0;
        // Each comparison adds 0 or 1. The row's id is first turned into its video counterpart, so
        // rows of another media type of the same camera count too, and the backup must hold
        // exactly as many rows.
        for (dvr::StoreRow const& row : recorded)
            wanted +=
                dvrCameraID::fromInt64(row.camera).createIdOfType(dvr::MediaType::VIDEO).toInt64() == camera.toInt64();
        CHECK_EQUAL(wanted, checked.rows.size());

        // The folder as a backup device with one camera, as the core opens it.
        std::unique_ptr<dvrDevice> const device(createDeviceOfType(US("backup")));
        auto* const backupDevice = dynamic_cast<dvrDevice_backup*>(device.get());
        REQUIRE CHECK(backupDevice != nullptr);
        dvr::UString const backupPath = dvr::UString::fromUTF8(backupFolder.string());
        backupDevice->setPath(backupPath);
        std::set<dvrCameraID> backedUp;
        // Reading the folder as a plain record source shows that the backup kept the camera ids;
        // the device id and channel set below rely on that.
        dvrRecordSource(dvr::UString(), backupPath).queryCameras(backedUp);
        REQUIRE CHECK(backedUp == cameras);
        // The camera is made from the device's raw pointer; being declared later, it is destroyed
        // first.
        std::unique_ptr<dvrCamera> const made(getDeviceType(US("backup"))->cameraCreator(device.get()));
        auto* const backupCamera = dynamic_cast<dvrCamera_backup*>(made.get());
        REQUIRE CHECK(backupCamera != nullptr);
        backupCamera->setPath(backupPath);
        // The path selects the folder, while device id and channel select the recording in it; the
        // viewers below combine these two into the id they play.
        backupCamera->setRecordDeviceID(camera.device);
        backupCamera->setRecordChannel(camera.channel);
        CHECK(backupDevice->getLabel() == backupPath);

        // Clips of the backup camera's recordings: alone, and four times in a 2 x 2 grid.
        for (unsigned const count : {1u, 4u}) {
            dvrSharedObject<dvr::MultiClipTask::Cameras> viewers(new dvr::MultiClipTask::Cameras);
            // The viewers get distinct ids, 100 to 103 for four of them, but all play the same
            // recording.
            for (unsigned i = 0; i < count; ++i)
                viewers->push_back(dvrSharedObject<dvrCamera_viewer>(new dvrCamera_viewer(
                    backupCamera->getRecordSource(), dvrCameraID(static_cast<int>(100 + i), 0),
                    dvrCameraID(backupCamera->getRecordDeviceID(), backupCamera->getRecordChannel()))));
            std::filesystem::path const clip = output / ("clip-" + std::to_string(count) + ".mp4");
            dvr::MultiClipTask task(viewers, search.begin, search.end, false, std::nullopt);
            // The grid size is the length of a side: 1 for one camera, 2 for four.
            CHECK_EQUAL(count == 1 ? 1u : 2u, task.getGridSize());
            REQUIRE CHECK(task.getProgressMax() > 50);
            // The final 25 is the frame rate that the duration check below divides by.
            REQUIRE CHECK(task.init(dvrCodec::MPEG4, dvrCodec::MP4, wxString::FromUTF8(clip.string()),
                                    dvr::MultiClipTask::Size(1280, 720), 80, false, 25));
            task.execute();
            REQUIRE CHECK(task.getProgress() > 50);

            // ffprobe decodes the clip to count its frames and prints a line per stream, so an
            // additional stream would break the comparison. A progress of 150 expects
            // "mpeg4,video,150".
            std::string const streams =
                run("ffprobe -v error -count_frames -show_entries stream=codec_type,codec_name,nb_read_frames "
                    "-of csv=p=0 '" +
                    clip.string() + "'");
            CHECK_EQUAL("mpeg4,video," + std::to_string(task.getProgress()) + "\n", streams);
            // If ffprobe prints an error instead of a number, atof gives 0, which fails below
            // because more than 50 frames last over 2 s.
            double const duration = std::atof(
                run("ffprobe -v error -show_entries format=duration -of csv=p=0 '" + clip.string() + "'").c_str());
            // 150 frames at 25 per second make 6.0 s; the tolerance of 0.05 s is slightly more
            // than one frame's 0.04 s.
            CHECK_CLOSE(task.getProgress() / 25.0, duration, 0.05);
            // Decodes the whole clip and discards the result; at this log level only errors are
            // printed, so empty output means none were reported.
            CHECK_EQUAL("", run("ffmpeg -v error -i '" + clip.string() + "' -f null -"));
        }
    }
}
