// Timing of the clip export and the backup copy on recordings of four 1080p H.264 cameras.
//
// The clip export plays four cameras' recordings through playback cameras and a view, composes a 2 x 2
// grid of 1280 x 720 with the date stamp and the watermark and encodes it as MPEG-4; beside it the
// ffmpeg tool does the same work on the same frames (ffmpeg -threads 1: four decoders, scaling into
// the grid, drawtext, overlay of the logo at W-w-5:H-h-5, mpeg4), measured in the same run. The backup
// copies the four cameras' recordings into a new backup folder; beside it cp copies the same page
// files. The clip is made at run time by the ffmpeg tool (libx264, no B-frames, a keyframe a second).
//
// Usage: bench_clip_export [seconds of clip, default 4] [backup]   prints frames per second (wall) and
// CPU milliseconds per frame of the export and of ffmpeg, and MB/s of the backup and of cp, with
// ratios; with "backup" only the backup's figures (to profile it on a larger set alone).
#include "backup/backup_task.h"
#include "image/logo_picture.h"
#include "backup/multi_clip_task.h"
#include "cameras/playback_camera.h"
#include "codecs/picture_codecs.h"
#include "database/db_sql.h"
#include "database/record_source_database.h"
#include "database/tests/database_rights_fake.h"
#include "database/time_lookup.h"
#include "devices/tests/device_services_fake.h"
#include "dewarp/object_tree_services.h"
#include "image/tests/picture_settings.h"
#include "objects/main_loop.h"
#include "objects/tests/core_services_fake.h"
#include "playback/view_index_sql.h"
#include "records/frame_link.h"
#include "records/record_frame_caches.h"
#include "records/record_indexes.h"
#include "runtime/task_scheduler.h"
#include "store/file_system.h"
#include "store/index_schema.h"
#include "tools/installation_layout.h"
#include "users/global_state.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
}

#include <wx/init.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// POSIX leaves this declaration to the program. runChild passes it to posix_spawnp so that a child
// sees the same environment as the bench.
extern char** environ;

namespace {

using dvr::US;

// Both times stay at -1 when the program could not be started, was killed by a signal or ended
// with a nonzero status, so a negative wallSeconds marks a failed run.
struct Child {
    double wallSeconds = -1;
    double cpuSeconds = -1;
};

// Runs the program with these arguments and waits for it.
Child runChild(std::vector<std::string> const& arguments)
{
    // The pointers borrow the characters of arguments, which outlives the call. The const_cast is
    // needed because posix_spawnp takes char* const[], though it does not write to the strings.
    std::vector<char*> argv;
    for (std::string const& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    // posix_spawnp finds the end of the list by this null pointer.
    argv.push_back(nullptr);
    // Taken before the spawn, so the wall time includes starting the process.
    auto const begin = std::chrono::steady_clock::now();
    pid_t child = 0;
    // The "p" form looks the program up in PATH. An error comes back as the return value, and
    // child then holds no usable process id.
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return {};
    int status = 0;
    rusage usage{};
    // wait4 reaps the child and also yields the processor time of this one child, where
    // getrusage(RUSAGE_CHILDREN) would add up those of all earlier runs too.
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    Child result;
    result.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    // User plus system time, seconds and microseconds added apart: 2 s 250,000 us of user time and
    // 0 s 500,000 us of system time give 2.75.
    result.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                        double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return result;
}

// Processor time of all threads of this process, so work done on decoder, encoder or scheduler
// threads counts as well. Children are not in it; theirs comes from runChild. Just the difference
// of two readings has a meaning here.
double processSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Owns a copy of the data, so it stays valid after the AVPacket it came from is released, and the
// same packet can be pushed once per camera.
struct Packet {
    std::vector<unsigned char> bytes;
    bool key = false;
};

// The clip's video packets in Annex B form (key frames with their parameter sets), as a camera sends.
std::vector<Packet> readPackets(std::string const& file)
{
    std::vector<Packet> packets;
    AVFormatContext* input = nullptr;
    // On failure avformat_open_input frees the context itself and leaves input null, so there is
    // nothing to close on this return.
    if (avformat_open_input(&input, file.c_str(), nullptr, nullptr) < 0)
        return packets;
    avformat_find_stream_info(input, nullptr);
    int const video = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    AVBSFContext* filter = nullptr;
    // MP4 stores H.264 with length prefixes and keeps the parameter sets in the stream header.
    // This filter writes start codes instead and repeats the parameter sets at key frames, so that
    // a decoder can begin at any of these without the file's header.
    if (video >= 0 && av_bsf_alloc(av_bsf_get_by_name("h264_mp4toannexb"), &filter) == 0) {
        // Parameters and time base must be set before av_bsf_init. The copied extradata is where
        // the filter finds the parameter sets.
        avcodec_parameters_copy(filter->par_in, input->streams[video]->codecpar);
        filter->time_base_in = input->streams[video]->time_base;
        if (av_bsf_init(filter) == 0) {
            AVPacket* packet = av_packet_alloc();
            while (av_read_frame(input, packet) >= 0) {
                // A successful send takes over the packet's data and leaves the packet blank, so
                // the same AVPacket can receive the filter's output. The inner loop runs until the
                // filter wants more input.
                if (packet->stream_index == video && av_bsf_send_packet(filter, packet) == 0)
                    while (av_bsf_receive_packet(filter, packet) == 0) {
                        // The bytes are copied because the unref after this releases the buffer
                        // they lie in.
                        packets.push_back({std::vector<unsigned char>(packet->data, packet->data + packet->size),
                                           (packet->flags & AV_PKT_FLAG_KEY) != 0});
                        av_packet_unref(packet);
                    }
                // Frees packets of other streams and those the filter refused, which still hold
                // their data. For a packet already blank it does nothing.
                av_packet_unref(packet);
            }
            av_packet_free(&packet);
        }
    }
    // Also reached when there is no video stream or the filter could not be allocated; av_bsf_free
    // accepts the null pointer left in that case.
    av_bsf_free(&filter);
    avformat_close_input(&input);
    return packets;
}

// Presents a system past its start-up that has no global settings object: callers get a null
// pointer.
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

// Each lookup ends without a cache, so frames are not served from one that would favour the
// export.
class NoFrameCaches : public dvr::RecordFrameCaches {
public:
    void findFrameCache(dvrRecordSource const&, dvrSharedObject<dvrFrameCache const>& cache) override
    {
        // Assigned rather than left alone, so that a cache already held in the caller's variable
        // does not pass for a result.
        cache = dvrSharedObject<dvrFrameCache const>();
    }
};

class FileLogo : public dvr::LogoPicture {
public:
    explicit FileLogo(std::string file) : m_file(std::move(file)) {}
    // Reads the file anew at each call. ffmpeg overlays the same file, so both sides draw the same
    // watermark.
    dvrImage logo() override { return dvrImage(wxString::FromUTF8(m_file.c_str())); }

private:
    std::string m_file;
};

// Every right, every camera.
class AllRights : public objects_fixture::CoreServicesFake, public dvr::FrameReadingServices {
public:
    // The scheduler is borrowed: main creates it before this object and destroys it after.
    explicit AllRights(dvr::TaskScheduler* scheduler) : m_scheduler(scheduler) {}
    bool hasRights(dvr::UString const&) override { return true; }
    bool hasCamRights(dvr::UString const&) override { return true; }
    dvr::TaskScheduler* taskScheduler() override { return m_scheduler; }
    std::unique_ptr<dvr::FrameLink> findLink(dvr::UString const&) override { return nullptr; }
    std::optional<int> getPermittedSeconds(dvr::UString const&) override { return std::nullopt; }
    bool hasCamRights(dvr::UString const&, dvrCameraID) override { return true; }

private:
    dvr::TaskScheduler* const m_scheduler;
    // Declared after m_scheduler, so the pointer is set before this object is put in place as a
    // service, and the services are withdrawn first on destruction.
    dvr::ScopedService<dvr::CoreServices> const m_core{this};
    dvr::ScopedService<dvr::FrameReadingServices> const m_reading{this};
};

// Counts the .tt page files alone. The index beside them is left out, as it is from the folder
// that cp copies, so the MB/s figures rest on the same bytes.
std::uint64_t folderBytes(std::filesystem::path const& folder)
{
    std::uint64_t bytes = 0;
    for (auto const& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().extension() == ".tt")
            bytes += entry.file_size();
    return bytes;
}

} // namespace

int main(int argc, char** argv)
{
    wxInitializer framework;
    int const seconds = argc > 1 ? std::atoi(argv[1]) : 4;
    // Looked for as the second argument, so the seconds must come before it, as in "60 backup".
    bool const backupOnly = argc > 2 && std::string(argv[2]) == "backup";
    std::filesystem::path const folder =
        std::filesystem::temp_directory_path() / ("vorelt_clip_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::string const clip = (folder / "clip.mp4").string();
    std::string const logoFile = (folder / "logo.png").string();
    // Used twice: linked into the bench's resource folder for the export's stamp, and named in
    // ffmpeg's drawtext.
    std::string const font = "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Bold.ttf";
    // At 25 pictures a second the default 4 seconds give 100 frames. Without B-frames the packets
    // come in display order, so packet i can simply be stored with the time i * 40 ms. The second
    // call makes the 64 x 32 logo.
    if (runChild({"ffmpeg",   "-v",
                  "error",    "-y",
                  "-f",       "lavfi",
                  "-i",       "testsrc2=size=1920x1080:rate=25",
                  "-t",       std::to_string(seconds),
                  "-c:v",     "libx264",
                  "-preset",  "fast",
                  "-bf",      "0",
                  "-g",       "25",
                  "-b:v",     "6M",
                  "-pix_fmt", "yuv420p",
                  clip})
                .wallSeconds < 0 ||
        runChild({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x32", "-frames:v", "1", logoFile})
                .wallSeconds < 0) {
        std::fprintf(stderr, "cannot make the clip with ffmpeg (scripts/install-deps.sh installs it)\n");
        return 1;
    }
    std::vector<Packet> const packets = readPackets(clip);

    // Resources: the stamp's font.
    std::filesystem::path const resources = folder / "resources";
    std::filesystem::create_directories(resources / "fonts");
    std::filesystem::create_symlink(font, resources / "fonts" / "Roboto-Bold.ttf");
    std::ofstream(resources / "brand.json") << "{\"productname\": \"Vorelt\"}\n";
    dvr::InstallationLayout layout = dvr::installationLayout();
    layout.resourcesDirectory = dvr::UString::fromUTF8(resources.string());
    dvr::setInstallationLayout(layout);

    // Lives outside the block below, because AllRights hands out this pointer until the block
    // ends.
    dvr::TaskScheduler* const scheduler = new dvr::TaskScheduler(2);
    {
        objects_fixture::WithoutCore const withoutCore;
        AllRights const rights(scheduler);
        dvr::ScopedService<dvr::RecordIndexes> const indexes{&dvr::recordSourceIndexes()};
        database_fixture::DatabaseRightsFake const databaseRights{[](dvr::UString const&) { return true; }};
        dvr::Installed<dvr::DeviceServices, devices_fixture::ListedObjects> const devices;
        // The object comes before the ScopedService that points to it, so it is destroyed after
        // its registration ends. The picture codecs, view index and time lookups below keep the
        // same order.
        FileLogo logo(logoFile);
        dvr::ScopedService<dvr::LogoPicture> const logoInstalled{&logo};
        dvr::Installed<dvr::ImageSettings, image_test::PictureSettings> const pictureSettings;
        dvr::CodecPictureServices pictureCodecs;
        dvr::ScopedService<dvr::PictureCodecServices> const pictureCodecsInstalled{&pictureCodecs};
        dvr::Installed<dvr::DewarperObjectTree, NoDewarpers> const dewarpers;
        objects_fixture::MainLoopFake const mainLoop;
        dvr::Installed<dvr::GlobalState, RunningState> const globals;
        dvr::Installed<dvr::RecordFrameCaches, NoFrameCaches> const frameCaches;
        dvr::SqlViewIndex viewIndex;
        dvr::ScopedService<dvr::ViewIndex> const viewIndexInstalled{&viewIndex};
        dvr::IndexTimeLookups timeLookups;
        dvr::ScopedService<dvr::TimeLookups> const timeLookupsInstalled{&timeLookups};

        // The four cameras' recordings: the clip's frames, 40 ms apart, for each camera.
        std::filesystem::path const storeFolder = folder / "store";
        std::filesystem::create_directories(storeFolder);
        dvr::UString const storePath = dvr::UString::fromUTF8(storeFolder.string());
        {
            // db goes out of scope before the store is opened on the same folder.
            auto db = dvrDB_sql::createNewEmptyDatabase(dvrDBPurpose::BackupIndex, US(SQLITE3_DATABASE_TYPE),
                                                        dvr::UString::fromUTF8((storeFolder / "index.db").string()));
            if (!db || !dvrIndexSchema::createTables(*db))
                return 1;
            dvrIndexSchema::updateIndexDatabase(*db);
        }
        // A fixed time instead of the clock's, so that each run stores the same time stamps.
        dvrTime const start(1'700'000'000, 0);
        {
            dvrFileSystemPointer pointer;
            // The letter names the folder of the page files: cp below copies store/a.
            pointer.partitions[0] = {'a', 8};
            pointer.count = 1;
            dvrStoreOptions options;
            options.maxRecordDays = 0;
            options.gopIndex = false;
            options.maxPlateDays = 0;
            dvrFileSystem store(pointer, storePath, options);
            // Frames outside, cameras inside: the four cameras' packets are interleaved in time
            // order, as from cameras recording side by side. 100 packets make 400 pushes.
            for (std::size_t i = 0; i < packets.size(); ++i)
                for (int camera = 1; camera <= 4; ++camera) {
                    dvrFileQueueData data;
                    data.head.length = static_cast<std::uint32_t>(packets[i].bytes.size());
                    data.head.width = 1920;
                    data.head.height = 1080;
                    // Must agree with the packet's content, since decoding can start at a key
                    // frame but not at the frames that depend on it.
                    data.head.flags = packets[i].key ? dvrImageHeader::KEY : 0;
                    data.head.codec = {'H', '2', '6', '4'};
                    // Frame 25 lies 1,000 ms after start. The four cameras share the same time for
                    // the same i.
                    data.time = start + dvrTime::convertMillis(static_cast<std::int64_t>(i) * 40);
                    data.camera = dvrCameraID(camera, 0);
                    store.tryPushFile(packets[i].bytes.data(), data, 4000);
                }
            // Writing ends here, before the export, the backup and cp read the page files.
            store.stopFileWrite();
        }
        dvrRecordSource const source(dvr::UString(), storePath);
        // One frame interval past the last frame: with 100 packets the last one is at 3,960 ms and
        // end at 4,000 ms.
        dvrTime const end = start + dvrTime::convertMillis(static_cast<std::int64_t>(packets.size()) * 40);

        if (!backupOnly) {
            // The clip export.
            dvrSharedObject<dvr::MultiClipTask::Cameras> viewers(new dvr::MultiClipTask::Cameras);
            for (int camera = 1; camera <= 4; ++camera)
                viewers->push_back(dvrSharedObject<dvrCamera_viewer>(
                    new dvrCamera_viewer(source, dvrCameraID(camera, 0), dvrCameraID(camera, 0))));
            dvr::MultiClipTask task(viewers, start, end, false, std::nullopt);
            std::string const ours = (folder / "ours.mp4").string();
            // Done before the clocks start, so the export's figures cover execute() alone, while
            // ffmpeg's cover its whole process.
            if (!task.init(dvrCodec::MPEG4, dvrCodec::MP4, wxString::FromUTF8(ours.c_str()),
                           dvr::MultiClipTask::Size(1280, 720), 80, false, 25))
                return 1;
            double const cpuBegin = processSeconds();
            auto const wallBegin = std::chrono::steady_clock::now();
            task.execute();
            double const wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBegin).count();
            double const cpu = processSeconds() - cpuBegin;
            int const frames = task.getProgress();
            // Empties the shared list itself, which drops its hold on the playback cameras before
            // ffmpeg is timed.
            viewers->clear();

            // ffmpeg, one thread each for decoding, filtering and encoding.
            std::vector<std::string> arguments = {"ffmpeg", "-v", "error", "-y"};
            // Options before -i apply to that input, here one decoder thread each. The clips
            // become inputs 0 to 3 and the logo, added next, input 4, hence [4:v] in the filter.
            for (int i = 0; i < 4; ++i)
                arguments.insert(arguments.end(), {"-threads", "1", "-i", clip});
            // Four tiles of 640 x 360 fill 1280 x 720: w0_0 puts the second at x = 640 and w0_h0
            // the fourth at 640,360. The 64 x 32 logo lands at 1211,683. The last -threads follows
            // the inputs and so applies to the encoder.
            arguments.insert(arguments.end(),
                             {"-i", logoFile, "-filter_complex_threads", "1", "-filter_threads", "1", "-filter_complex",
                              "[0:v]scale=640:360[a];[1:v]scale=640:360[b];[2:v]scale=640:360[c];"
                              "[3:v]scale=640:360[d];[a][b][c][d]xstack=inputs=4:layout=0_0|w0_0|0_h0|"
                              "w0_h0,drawtext=fontfile=" +
                                  font +
                                  ":text='%{localtime}':x=4:y=4:fontsize=16:fontcolor=white:box=1:"
                                  "boxcolor=black@0.5:boxborderw=3[g];[g][4:v]overlay=W-w-5:H-h-5",
                              "-threads", "1", "-c:v", "mpeg4", "-q:v", "4", (folder / "ffmpeg.mp4").string()});
            Child const tool = runChild(arguments);
            // One grid picture comes from four input frames, so the count is that of one camera,
            // 100 and not 400.
            int const toolFrames = static_cast<int>(packets.size());

            std::printf("clip export, 4 cameras of 1080p H.264 (%zu frames each) into 1280x720 MPEG-4 with stamp and "
                        "watermark\n",
                        packets.size());
            std::printf("%-34s %8.1f frames/s  %8.2f CPU ms/frame  (%d frames)\n", "ffmpeg -threads 1 (baseline)",
                        toolFrames / tool.wallSeconds, tool.cpuSeconds * 1000 / toolFrames, toolFrames);
            // The frame count is the task's own; std::max keeps the time per frame from dividing
            // by zero when none was made. 100 frames in 2 s against ffmpeg's 1.6 s are 50 and 62.5
            // frames/s, a ratio of 0.80.
            std::printf("%-34s %8.1f frames/s  %8.2f CPU ms/frame  (%d frames)  %.2f x ffmpeg's rate (goal >= 0.8)\n",
                        "clip export", frames / wall, cpu * 1000 / std::max(frames, 1), frames,
                        (frames / wall) / (toolFrames / tool.wallSeconds));
        }

        // The backup of the four cameras beside cp of the same page files.
        std::uint64_t const bytes = folderBytes(storeFolder);
        dvrRecordSearch search;
        search.begin = start;
        // Reaches a second beyond the recordings, so the last frames cannot fall on the edge of
        // the window.
        search.end = end + dvrTime(1, 0);
        std::set<dvrCameraID> cameras;
        for (int camera = 1; camera <= 4; ++camera) {
            // The map entry puts the camera into the search; the set passed to the backup must
            // name the same cameras.
            search.getCameras()[dvrCameraID(camera, 0)] = dvrRecordSearch::SearchArea();
            cameras.insert(dvrCameraID(camera, 0));
        }
        dvrBackupTask backup(search, cameras, source, dvr::UString::fromUTF8((folder / "backup").string()), 0);
        auto const backupBegin = std::chrono::steady_clock::now();
        backup.execute();
        double const backupWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - backupBegin).count();
        // The fixed part: a backup of the same window without cameras (a new folder, its index and its
        // store's start and stop).
        dvrRecordSearch nothing;
        nothing.begin = search.begin;
        nothing.end = search.end;
        // Gets a folder of its own, so it has to create everything anew like the measured backup.
        dvrBackupTask empty(nothing, {}, source, dvr::UString::fromUTF8((folder / "empty").string()), 0);
        auto const emptyBegin = std::chrono::steady_clock::now();
        empty.execute();
        double const fixedWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - emptyBegin).count();
        Child const copy = runChild({"cp", "-r", (storeFolder / "a").string(), (folder / "copied").string()});
        // cp leaves its copies in the page cache; the backup flushes its page files before it
        // indexes them. The same copy with each copied file flushed shows what that costs.
        Child const flushedCopy = runChild({"sh", "-c",
                                            "cp -r '" + (storeFolder / "a").string() + "' '" + (folder / "flushed").string() +
                                                "' && find '" + (folder / "flushed").string() +
                                                "' -type f -exec sync {} +"});
        // Megabytes of 1,000,000 bytes, not of 1,048,576.
        double const mb = double(bytes) / 1e6;
        std::printf("backup of %.1f MB of page files\n", mb);
        std::printf("%-34s %8.1f MB/s\n", "cp -r (baseline)", mb / copy.wallSeconds);
        std::printf("%-34s %8.1f MB/s\n", "cp -r, then sync of each file", mb / flushedCopy.wallSeconds);
        // The size cancels out of the ratio, leaving cp's time over the backup's: 0.07 s against
        // 0.10 s gives 0.70.
        std::printf("%-34s %8.1f MB/s  %.2f x cp (goal >= 0.7)\n", "backup", mb / backupWall,
                    (mb / backupWall) / (mb / copy.wallSeconds));
        // Shown beside the rate, not subtracted from it. On a short clip this part weighs more,
        // which a larger number of seconds evens out.
        std::printf("%-34s %8.0f ms of the backup's %.0f ms (new folder, index, store start and stop)\n",
                    "fixed part (backup without cameras)", fixedWall * 1000, backupWall * 1000);
    }
    // Comes after the block, when the services and tasks that could use the scheduler are gone.
    scheduler->destroy();
    std::filesystem::remove_all(folder);
    return 0;
}
