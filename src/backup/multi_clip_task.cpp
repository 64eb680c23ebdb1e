// The clip export: planning, the encoder and file, and the run that composes and writes the frames.
#include "backup/multi_clip_task.h"

#include "audio/audio_clip.h"
#include "backup/clip_frame.h"
#include "backup/live_camera.h"
#include "cameras/playback_camera.h"
#include "dewarp/dewarper.h"
#include "image/pixel_format.h"
#include "objects/core_services.h"
#include "objects/setting_set.h"
#include "playback/time_buffer_task.h"
#include "playback/view.h"
#include "records/frame_link.h"
#include "runtime/dynamic_buffer.h"
#include "runtime/login_state.h"
#include "runtime/service.h"
#include "tools/steady_clock.h"
#include "users/user.h"
#include "users/user_log.h"

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/translation.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>
#include <utility>

namespace dvr {

namespace {

// The recorded ranges [begin, end) of whole seconds that the camera's recordings (video, or one audio
// track) cover inside [begin, end), at the time-lookup level.
dvrAreaSet<long> coverageOf(dvrCamera_viewer const& camera, long begin, long end, long level, MediaType type, int track)
{
    // The lookup runs here, on the calling thread. No buffer counts as nothing recorded, and the
    // result is cut to [begin, end) before it is returned.
    TimeBufferTask task(begin, end, level, FORWARD, camera, type, track);
    task.execute();
    dvrAreaSet<long> found;
    if (dvrSharedObject<dvrAreaSet<long> const> const buffer = task.timeBuffer())
        found = *buffer;
    found &= dvrAreaSet<long>(begin, end);
    return found;
}

// Asks for the login's general right first, then for the right to this camera, by the id its
// recordings are indexed under and not the id it is shown as.
bool mayExport(dvrCamera_viewer const& camera)
{
    if (!loginHasRights(US("c_rec")))
        return false;
    dvrCameraID const recorded(camera.getRecordDeviceID(), camera.getRecordChannel());
    return service<FrameReadingServices>().hasCamRights(camera.getRecordSource().getDeviceName(), recorded);
}

// The camera's settings as the clip's corrections read them.
struct Corrections {
    bool flipH = false;
    bool flipV = false;
    int rotation = 0;
};

// The settings are read, not changed, despite the cast. A camera without a setting set gets no
// flip and no rotation.
Corrections correctionsOf(dvrCamera const& camera)
{
    Corrections corrections;
    if (dvrSettingSet* const settings = const_cast<dvrCamera&>(camera).getSettingSet()) {
        corrections.flipH = settings->getB(US("rt_flipH"));
        corrections.flipV = settings->getB(US("rt_flipV"));
        corrections.rotation = settings->getI(US("rt_imagerotation"));
    }
    return corrections;
}

} // namespace

// What one run keeps: its view, the playback cameras of the group it plays, the dewarpers, the audio
// written per camera and track.
struct MultiClipTask::Run {
    dvrSharedObject<dvrView> view{new dvrView};
    std::vector<dvrSharedObject<dvrCamera_viewer>> cameras;
    std::map<UString, dvrSharedObject<dvrDewarper>> dewarpers;
    std::vector<UString> takenTargets;
    std::map<dvrCamera_viewer const*, std::array<AudioTrackState, 2>> audio;
};

MultiClipTask::MultiClipTask() : Task(0)
{
}

MultiClipTask::MultiClipTask(dvrSharedObject<Cameras> const& cameras, dvrTime const& begin, dvrTime const& end,
                             bool withAudio, std::optional<int> timeLapseLength)
    : MultiClipTask(cameras, std::vector<Interval>{Interval(begin, end)}, withAudio, timeLapseLength)
{
}

// The grid starts at 0 and not at the member's default of 1: if calculateFrames finds no camera
// that may be exported, it stays 0 and execute returns without a run.
MultiClipTask::MultiClipTask(dvrSharedObject<Cameras> const& cameras, std::vector<Interval> const& intervals,
                             bool withAudio, std::optional<int> timeLapseLength)
    : Task(0), m_gridSize(0), m_withAudio(withAudio)
{
    // A wanted length counts only without audio; with audio it is dropped and the clip is planned
    // at normal speed.
    if (!withAudio && timeLapseLength)
        m_timeLapseLength = timeLapseLength;
    calculateFrames(cameras, intervals);
}

// Observers are told before they are detached, or they would never hear that the task is gone.
MultiClipTask::~MultiClipTask()
{
    m_viewerRequests.clear();
    // Once a run has started, execute itself finishes the muxing and keeps or removes the file, so
    // only an initialised task that never ran is cleaned up here.
    if (m_codec && !m_ran) {
        // The muxer made the file at init: a task that never ran leaves nothing behind.
        m_codec->finishMuxing(false);
        m_codec.reset();
        removeFile();
    }
    notify(DVR_NOTIFY_DESTROYED);
    detachObservers();
}

void MultiClipTask::removeFile() const
{
    if (!m_fileName.empty() && wxFileName::FileExists(m_fileName))
        wxRemoveFile(m_fileName);
}

// Filters the cameras by right, finds the recorded ranges with coverageOf and turns them into
// moments with planMoments. Null or forbidden cameras are left out without an error, and a group
// that ends up empty is still appended.
void MultiClipTask::calculateFrames(dvrSharedObject<Cameras> const& cameras, std::vector<Interval> const& intervals)
{
    auto group = std::make_unique<Frames>();
    std::vector<dvrSharedObject<dvrCamera_viewer>> planned;
    if (cameras)
        for (dvrSharedObject<dvrCamera_viewer> const& camera : *cameras)
            if (camera && mayExport(*camera))
                planned.push_back(camera);
    // The grid only grows, since all groups of a clip share one: planning 2 cameras gives 2,
    // planning 5 more gives 3, and the first group is then shown in the 3 x 3 grid too.
    if (!planned.empty())
        m_gridSize = std::max(m_gridSize, gridSizeFor(planned.size()));

    std::vector<RequestHandle> audioRequests;
    for (dvrSharedObject<dvrCamera_viewer> const& camera : planned) {
        if (m_withAudio.value_or(false))
            audioRequests.push_back(camera->requestAudioBuffering());
        group->cameras.push_back({camera->getRecordSource(), dvrCameraID(camera->getDeviceID(), camera->getChannel()),
                                  dvrCameraID(camera->getRecordDeviceID(), camera->getRecordChannel())});
        dvrImage const picture = camera->getImage();
        group->width = picture.isOk() ? static_cast<int>(picture.getWidth()) : 0;
        group->height = picture.isOk() ? static_cast<int>(picture.getHeight()) : 0;
    }

    int const length = m_timeLapseLength.value_or(0);
    std::int64_t wantedSeconds = 0;
    for (Interval const& interval : intervals)
        if (interval.begin() < interval.end())
            wantedSeconds += interval.end().ceil() - interval.begin().secs();
    // Joins the cameras' coverage, so a second recorded by any one of them is planned. Intervals
    // are not joined with each other: a second lying in two of them is listed twice.
    auto coverage = [&](long level) {
        std::vector<std::pair<long, long>> ranges;
        for (Interval const& interval : intervals) {
            dvrAreaSet<long> found;
            for (dvrSharedObject<dvrCamera_viewer> const& camera : planned)
                found |= coverageOf(*camera, interval.begin().secs(), interval.end().ceil(), level, ALL, -1);
            for (auto const& range : found.ranges())
                ranges.push_back(range);
        }
        return ranges;
    };
    // A first guess from the wanted seconds: 7200 s into a 60 s clip is 120 per clip second, which
    // gives level 60. If only 1800 s turn out to be recorded, that is 30, and the next round looks
    // again at level 15.
    long level = lookupLevelFor(wantedSeconds, length);
    std::vector<std::pair<long, long>> ranges = coverage(level);
    // The level follows the seconds actually recorded; a few rounds settle it.
    for (int round = 0; round < 7; ++round) {
        // The loop ends as soon as a level confirms itself; the bound is needed because another
        // level can find a different total and send the choice back and forth.
        long const next = lookupLevelFor(totalSeconds(ranges), length);
        if (next == level)
            break;
        level = next;
        ranges = coverage(level);
    }

    // Uses the frame rate held at planning time, 25 until init sets another. For a time lapse,
    // 3600 recorded seconds into 60 at that rate give a step of 2.4 s. With nothing recorded the
    // step is 0 and planMoments returns no moments.
    double step = 1.0 / m_frameRate;
    if (length > 0)
        step = static_cast<double>(totalSeconds(ranges)) / length / m_frameRate;
    for (std::int64_t const moment : planMoments(ranges, step)) {
        auto timestamp = std::make_unique<Frames::Timestamp>();
        timestamp->time = dvrTime::convertMillis(moment);
        group->timestamps.push_back(std::move(timestamp));
    }

    if (m_withAudio.value_or(false)) {
        if (!m_audioStreams)
            m_audioStreams.emplace();
        // Numbering goes on after the highest stream in use, so that a second planned group does
        // not reuse numbers of the first.
        int next = 0;
        for (auto const& [camera, tracks] : *m_audioStreams)
            for (auto const& [track, stream] : tracks)
                next = std::max(next, stream + 1);
        // Looked up second by second: the hour level finds no audio in a range that holds no hour's
        // start, and a clip spans at most two hours.
        for (auto const& [begin, end] : ranges)
            for (dvrSharedObject<dvrCamera_viewer> const& camera : planned)
                for (int track = 0; track < 2; ++track) {
                    std::map<int, int>& tracks =
                        (*m_audioStreams)[dvrCameraID(camera->getDeviceID(), camera->getChannel())];
                    // A track keeps the stream it has and is not looked up again. If the first
                    // camera has audio on track 0 only and the second on both, they get stream 0,
                    // then 1 and 2.
                    if (tracks.count(track) == 0 && !coverageOf(*camera, begin, end, 1, AUDIO, track).empty())
                        tracks[track] = next++;
                }
    }

    m_progressMax.store(static_cast<std::int32_t>(group->timestamps.size()));
    m_groups.push_back(std::move(group));
}

void MultiClipTask::push(std::unique_ptr<Frames> group)
{
    if (!group)
        return;
    m_progressMax.fetch_add(static_cast<std::int32_t>(group->timestamps.size()));
    m_groups.push_back(std::move(group));
}

// Call it after planning, because the number of audio streams is taken from the plan. m_codec is
// set only on success, so after a failed first init isInitialized stays false.
bool MultiClipTask::init(dvrCodec::Type type, dvrCodec::FileFormat format, wxString const& file, Size const& frameSize,
                         Size const& contentSize, int quality, bool withAudio, int frameRate)
{
    m_frameRate = frameRate > 0 ? frameRate : 25;
    // A choice made by the constructor or an earlier init stands; the parameter fills in only when
    // there is none.
    if (!m_withAudio)
        m_withAudio = withAudio;
    int audioStreams = 0;
    if (withAudio) {
        // No streams were planned, as when groups came only through push: track 0 of every camera
        // goes to stream 0 and track 1 to stream 1.
        if (!m_audioStreams) {
            m_audioStreams.emplace();
            for (auto const& group : m_groups)
                for (Frames::Camera const& camera : group->cameras)
                    for (int track = 0; track < 2; ++track)
                        (*m_audioStreams)[camera.id][track] = track;
        }
        for (auto const& [camera, tracks] : *m_audioStreams)
            for (auto const& [track, stream] : tracks)
                audioStreams = std::max(audioStreams, stream + 1);
    } else if (!m_audioStreams) {
        m_audioStreams.emplace();
    }

    // An absolute path is never taken for the address of another protocol ("pipe:", "http:").
    wxFileName name(file);
    name.MakeAbsolute();
    m_fileName = name.GetFullPath();
    std::unique_ptr<dvrCodec> codec = dvrCodec::create(dvrCodec::ENCODER, type);
    if (!codec) {
        m_errorText = wxGetTranslation("Failed to open codec.");
        return false;
    }
    m_frameSize = frameSize;
    m_contentSize = contentSize;
    codec->setQuality(quality);
    codec->setFrameRate(m_frameRate);
    // Takes the member and not the parameter, as the muxer may adjust the size; execute composes
    // with the adjusted one.
    if (!codec->initMuxing(format, m_frameSize, audioStreams, 44100, std::string(m_fileName.utf8_str()))) {
        m_errorText = wxString::Format(wxGetTranslation("Failed to open file %s for writing."), m_fileName);
        return false;
    }
    m_codec = std::move(codec);
    m_errorText.clear();
    return true;
}

// Looks at the first group only. execute takes groups off the plan as it goes, so ask before the
// run starts.
dvrTime MultiClipTask::getStartTime() const
{
    if (m_groups.empty() || m_groups.front()->timestamps.empty())
        return dvrTime(0, 0);
    return m_groups.front()->timestamps.front()->time;
}

bool MultiClipTask::usesSingleCamera() const
{
    if (m_groups.empty() || m_groups.front()->cameras.empty())
        return false;
    Frames::Camera const& first = m_groups.front()->cameras.front();
    for (auto const& group : m_groups)
        for (Frames::Camera const& camera : group->cameras)
            if (!(camera == first))
                return false;
    return true;
}

MultiClipTask::Size MultiClipTask::getDefaultResolution(Cameras const& cameras)
{
    if (cameras.size() == 1 && cameras.front()) {
        dvrImage const picture = cameras.front()->getImage();
        if (picture.isOk() && picture.getWidth() > 1 && picture.getHeight() > 1)
            return Size(static_cast<int>(picture.getWidth()), static_cast<int>(picture.getHeight()));
    }
    return Size(1280, 720);
}

MultiClipTask::Size MultiClipTask::getDefaultResolution() const
{
    if (m_groups.empty())
        return Size(1280, 720);
    int width = 0;
    int height = 0;
    for (auto const& group : m_groups) {
        width = std::max(width, group->width);
        height = std::max(height, group->height);
    }
    return Size(width, height);
}

bool MultiClipTask::areValidForClip(std::vector<Interval> const& intervals)
{
    return Interval::totalDuration(intervals).GetValue() <= s_maxClipSeconds;
}

// execute calls this between composing and encoding. The returned picture goes to the encoder
// without another isOk check, so an override must return a usable one.
dvrImage MultiClipTask::onAboutToAddFrame(dvrImage const& picture, dvrTime const&)
{
    return picture;
}

dvrSharedObject<dvrCamera> getCamera(Frames::Camera const& camera)
{
    return findLiveCamera(camera.id);
}

// A loop, so that groups without moments are passed over. m_currentTimestamp owns the moment taken
// and keeps it until the next one replaces it, through composing and encoding.
bool MultiClipTask::seekToNextFrame(Run& run)
{
    for (;;) {
        if (m_currentGroup && !m_currentGroup->timestamps.empty()) {
            m_currentTimestamp = std::move(m_currentGroup->timestamps.front());
            m_currentGroup->timestamps.pop_front();
            run.view->seekTo(m_currentTimestamp->time);
            run.view->syncCameras(m_currentTimestamp->time);
            return true;
        }
        m_currentGroup.reset();
        if (m_groups.empty())
            return false;
        m_currentGroup = std::move(m_groups.front());
        m_groups.pop_front();
        run.view->removeCameras();
        m_viewerRequests.clear();
        run.cameras.clear();
        for (Frames::Camera const& planned : m_currentGroup->cameras) {
            dvrSharedObject<dvrCamera_viewer> const camera(
                new dvrCamera_viewer(planned.source, planned.id, planned.recordId));
            m_viewerRequests.push_back(camera->viewers().requestFocus());
            // Each camera is asked for the size of its grid cell: 1920 x 1080 in a grid of 2 gives
            // 960 x 540. The division relies on execute having turned away a grid of 0.
            m_viewerRequests.push_back(camera->viewers().requestResolution(
                static_cast<int>(static_cast<unsigned>(m_contentSize.GetWidth()) / m_gridSize),
                static_cast<int>(static_cast<unsigned>(m_contentSize.GetHeight()) / m_gridSize)));
            m_viewerRequests.push_back(camera->requestAudioBuffering());
            run.view->addCamera(dvrSharedObject<dvrViewCamera>(camera));
            run.cameras.push_back(camera);
        }
    }
}

bool MultiClipTask::waitForCameras(dvrView const& view, dvrTime const& wanted, dvrAbortChecker& abort)
{
    // Bounded: a record source that stops answering (a lost link) must not hold the run forever.
    auto const deadline = dvrSteadyClock::now() + std::chrono::milliseconds(s_loadTimeoutMs);
    for (;;) {
        if (abort.checkForAbort())
            return false;
        bool ready = !view.isBuffering();
        dvrSharedObject<dvrView::CameraList const> const cameras = view.getCameras();
        // Both times must equal the moment exactly. A null camera never gets ready, so the wait
        // then ends by abort or deadline; a view without cameras is ready once it stops buffering.
        for (dvrView::Camera const& camera : *cameras)
            ready = ready && camera && camera->getTime() == wanted && camera->getProcessedTime() == wanted;
        if (ready)
            return true;
        if (dvrSteadyClock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
}

// Runs once per frame for each camera that has a picture, before that frame is encoded. A block of
// audio is written whole, and the state kept per track stops the following frames from writing it
// again. Missing or malformed data skips just that track for this frame.
void MultiClipTask::writeAudio(Run& run, dvrCamera_viewer& camera)
{
    std::array<AudioTrackState, 2>& states = run.audio[&camera];
    dvrCameraID const id(camera.getDeviceID(), camera.getChannel());
    for (unsigned track = 0; track < 2; ++track) {
        AudioTrackState& state = states[track];
        dvrTime const now = run.view->getExactTime();
        // The block written last still covers this moment: if a frame falls on the start of a 1000
        // ms block at 25 frames a second, the next 24 frames stop here.
        if (now < state.writtenEnd)
            continue;
        std::optional<std::size_t> index;
        dvrCamera_viewer::DataHandle const data = camera.getAudio(index, now, track, this);
        if (!data || !index || !data->valid())
            continue;
        std::vector<dvrCamera_viewer::Data::Frame> const frames = data->frames();
        dvrSharedObject<dvrDynamicBuffer<unsigned char>> const buffer = data->buffer();
        if (*index >= frames.size() || !buffer)
            continue;
        dvrCamera_viewer::Data::Frame const& frame = frames[*index];
        dvrTime const start = frame.captureTime();
        // The camera can return the same block for a moment past its computed end; the unchanged
        // start time shows that it is already written.
        if (start == state.lastStart)
            continue;
        // In an audio frame's header the width field carries the sample rate.
        int const sampleRate = static_cast<int>(frame.header.width);
        // A negative depth is taken as 0, and one below 8 bits gives 0 bytes; the test below then
        // skips the track, which also keeps the later divisions from dividing by 0.
        unsigned const bytesPerSample = static_cast<unsigned>(std::max(0, frame.header.getAudioBitDepth()) / 8);
        if (sampleRate <= 0 || bytesPerSample == 0)
            continue;
        // Audio of a camera and track the file has no stream for is left out, not mixed into another's.
        std::optional<int> const stream =
            m_audioStreams ? clipAudioStream(*m_audioStreams, id, static_cast<int>(track)) : std::nullopt;
        if (!stream)
            continue;
        std::optional<audio::AudioClip::Encoding> const encoding =
            audio::AudioClip::parseFormat(std::string(frame.header.codec.begin(), frame.header.codec.end()).c_str());
        // Widened before adding, so that position plus length cannot wrap and appear to fit the
        // buffer.
        std::uint64_t const end = std::uint64_t{frame.payloadPosition()} + frame.header.length;
        if (!encoding || end > buffer->getSize())
            continue;
        // m_progress counts the frames already encoded, so here it is the index of the frame being
        // built. This must come before the state is updated, as it needs the end of the previous
        // block.
        std::optional<long long> const position =
            clipAudioPosition(m_progress.load(), sampleRate, m_frameRate, start, now, state.writtenEnd);
        state.lastStart = start;
        // The block's duration from its bytes: 32000 bytes at 16000 Hz and 2 bytes a sample are
        // 32000 * 1000 / 16000 / 2 = 1000 ms. Multiplying first keeps the milliseconds that
        // whole-number division would lose.
        state.writtenEnd = start + dvrTime::convertMillis(static_cast<std::int64_t>(frame.header.length) * 1000 /
                                                          sampleRate / bytesPerSample);
        m_codec->mux(buffer->getBuffer() + frame.payloadPosition(), frame.header.length, sampleRate, *encoding,
                     position, *stream);
    }
}

void MultiClipTask::execute()
{
    // A grid of 0 means no camera could be planned. m_ran stays false here, so the destructor
    // still removes the file init made.
    if (!m_codec || m_gridSize == 0)
        return;
    m_ran = true;

    // The live cameras exported and their first and last second, for the user action log.
    std::vector<std::pair<dvrSharedObject<dvrCamera>, std::pair<long, long>>> exported;
    // Collected before the run because seekToNextFrame empties m_groups.
    for (auto const& group : m_groups) {
        if (group->timestamps.empty())
            continue;
        long first = group->timestamps.front()->time.ceil();
        long last = first;
        for (auto const& timestamp : group->timestamps) {
            first = std::min<long>(first, timestamp->time.ceil());
            last = std::max<long>(last, timestamp->time.ceil());
        }
        for (Frames::Camera const& camera : group->cameras) {
            dvrSharedObject<dvrCamera> const live = getCamera(camera);
            // Live cameras are matched by object, not by id. Planned cameras without a live one
            // share a single empty entry, which is passed over when the log entry is built.
            auto known = std::find_if(exported.begin(), exported.end(),
                                      [&](auto const& entry) { return entry.first.operator->() == live.operator->(); });
            if (known == exported.end())
                exported.push_back({live, {first, last}});
            else
                known->second = {std::min(known->second.first, first), std::max(known->second.second, last)};
        }
    }

    bool timedOut = false;
    bool writeFailed = false;
    {
        Run run;
        // Paused, so that the view's time moves by the seeks in seekToNextFrame.
        run.view->setPlaybackState(0);
        ClipComposition composition;
        composition.gridSize = m_gridSize;
        composition.contentSize = m_contentSize;
        composition.frameSize = m_frameSize;
        composition.watermark = m_watermark;
        while (seekToNextFrame(run)) {
            if (checkForAbort())
                break;
            if (!waitForCameras(*run.view, m_currentTimestamp->time, *this)) {
                // waitForCameras returns false for an abort as well as for a timeout; asking again
                // tells them apart.
                timedOut = !checkForAbort();
                break;
            }
            std::vector<dvrImage> pictures;
            for (dvrSharedObject<dvrCamera_viewer> const& camera : run.cameras) {
                dvrImage picture = camera->getImage();
                // A camera with no picture at this moment is left out of the frame, and its audio
                // is not written for it either.
                if (!picture.isOk())
                    continue;
                Corrections const corrections = correctionsOf(*camera);
                picture = correctClipPicture(picture, corrections.flipH, corrections.flipV, corrections.rotation);

                UString const name = camera->getName();
                auto dewarper = run.dewarpers.find(name);
                // The first picture from a camera of this name makes the clone. The result is
                // stored even when empty, so that a camera without a dewarper is not tried again
                // on every frame.
                if (dewarper == run.dewarpers.end()) {
                    dvrSharedObject<dvrDewarper> const copy = dvrDewarper::cloneDewarperFromCamera(
                        dvrCameraID(camera->getDeviceID(), camera->getChannel()), run.takenTargets);
                    if (copy)
                        run.takenTargets.push_back(copy->getTarget());
                    dewarper = run.dewarpers.emplace(name, copy).first;
                }
                if (dewarper->second && picture.isOk()) {
                    dvrDewarper& lens = *dewarper->second;
                    if (m_currentTimestamp->dewarpParameters) {
                        Frames::DewarpParameters const& parameters = *m_currentTimestamp->dewarpParameters;
                        lens.setCenter(parameters.center);
                        lens.setRadius(parameters.radius);
                        lens.setFocal(parameters.focal);
                        lens.setPanTiltZoom(parameters.pan, parameters.tilt, parameters.zoom);
                    }
                    lens.setOutput(m_contentSize, picture.getPixelFormat());
                    picture = lens.dewarp(picture);
                }
                if (!picture.isOk())
                    continue;
                pictures.push_back(picture);
                if (m_withAudio.value_or(false))
                    writeAudio(run, *camera);
            }

            // The stamp names the camera as its users know it: the label of the live camera the
            // clip's playback camera shows, which this task's own playback camera may not find.
            UString label;
            if (m_gridSize == 1 && !run.cameras.empty()) {
                dvrCamera_viewer const& shown = *run.cameras.front();
                dvrSharedObject<dvrCamera> const live =
                    findLiveCamera(dvrCameraID(shown.getDeviceID(), shown.getChannel()));
                label = live ? live->getLabel() : shown.getLabel();
            }
            dvrImage const frame = composeClipFrame(pictures, *m_currentTimestamp, label, composition);
            // A frame that could not be composed is not counted, so progress can end below the
            // planned maximum.
            if (!frame.isOk())
                continue;
            if (m_codec->mux(onAboutToAddFrame(frame, m_currentTimestamp->time)) < 0) {
                writeFailed = true;
                break;
            }
            m_progress.fetch_add(1);
            // The last frame is told once the clip is whole (its trailer written), so that nobody is
            // offered a clip that is not there yet.
            if (getProgress() != getProgressMax())
                notify(DVR_NOTIFY_CHANGED);
        }
        run.view->removeCameras();
        m_viewerRequests.clear();
    }

    // Done on every way out of the loop, before the file's fate is decided, so that a file kept
    // after an abort is finished too. Failing here counts as a failed write.
    if (!m_codec->finishMuxing(!writeFailed))
        writeFailed = true;
    // Tested before the abort, so a broken file goes even when m_removeFileOnAbort is off.
    if (writeFailed) {
        // A clip cut short by a failed write (a full disk) is no clip: nothing of it stays.
        wxLogError(wxGetTranslation("Clip creation failed: the clip could not be written to %s."), m_fileName);
        removeFile();
        return;
    }
    // An abort that arrives after the last frame still counts. A timeout is treated the same way:
    // with m_removeFileOnAbort off, the frames written so far stay as a finished file.
    if (checkForAbort() || timedOut) {
        if (timedOut)
            wxLogError(wxGetTranslation("Clip creation stopped: the recordings did not load within %d s."),
                       static_cast<int>(s_loadTimeoutMs / 1000));
        wxLogMessage(wxGetTranslation("Clip creation aborted at %d / %d frames"), getProgress(), getProgressMax());
        if (m_removeFileOnAbort)
            removeFile();
        return;
    }
    if (getProgress() == 0) {
        // A clip without a frame is no clip.
        wxLogMessage(wxGetTranslation("Clip creation found no pictures; no file was written."));
        removeFile();
        return;
    }
    wxLogMessage(wxGetTranslation("Clip created. Total frames: %d"), getProgressMax());
    // Skipped if frames were dropped, because each written frame was then already told in the
    // loop.
    if (getProgress() == getProgressMax())
        notify(DVR_NOTIFY_CHANGED);

    // Aborted, failed and empty runs have returned by now and are not logged. Entry n of extra is
    // the time span of target n, so a camera without a live object must be left out of both lists.
    std::vector<dvrSharedObject<dvrObject>> targets;
    std::vector<LogMessageExtraData> extra;
    for (auto const& [camera, range] : exported) {
        if (!camera)
            continue;
        targets.push_back(dvrSharedObject<dvrObject>(camera));
        extra.push_back({static_cast<std::int32_t>(range.first), static_cast<std::int32_t>(range.second)});
    }
    logUserAction(ActionCreatedVideoclip, SourceDesktop, dvrUser::getLoggedIn(LoginState::current()), targets, extra);
}

} // namespace dvr
