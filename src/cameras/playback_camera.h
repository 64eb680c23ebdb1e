// dvrCamera_viewer: the camera that shows one camera's recorded frames at the time its view sets.
#pragma once

#include "database/record_search.h"
#include "devices/camera_compressed.h"
#include "devices/camera_thread.h"
#include "playback/view_camera.h"
#include "records/record_source.h"
#include "runtime/dynamic_buffer.h"
#include "runtime/login_state.h"
#include "runtime/request_handler.h"
#include "runtime/shared_object.h"
#include "runtime/signal.h"
#include "store/data_index.h"
#include "tools/abort_checker.h"
#include "tools/camera_id.h"
#include "tools/time.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <utility>
#include <vector>

class dvrBufferFiller;
class dvrDevice_client;
class dvrResponseHandler;

// A one-slot wake-up: any number of posts before a wait let one wait pass.
class dvrWakeUp {
public:
    void post()
    {
        {
            std::lock_guard<std::mutex> const lock(m_lock);
            m_posted = true;
        }
        m_condition.notify_one();
    }
    void wait()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_condition.wait(lock, [this] { return m_posted; });
        m_posted = false;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_condition;
    bool m_posted = false; // guarded by m_lock
};

// A pseudo-camera made from a record source, the live camera's id and the id under which that
// camera's frames are indexed. Its view (or a test) sets the playback time, speed and dragging state;
// the camera decodes the recorded frame at or before the playback time, from the nearest keyframe
// on, into its current picture, raises notification 10 and plays the recorded audio under the
// playback time when it holds the exclusive audio output. The view, not the camera, paces playback.
//
// Two threads work for it from construction on: its playback thread (reads frame data on demand,
// decodes, plays audio) and its buffer filler (keeps index buffers of rows around the playback time
// filled from the source's index). The playback thread idles while the camera is not capturing (no
// viewer request holds it), while the buffers do not cover the playback time and while its login
// lacks the right to recordings. While the camera rests (a view that shows live pictures holds its
// hold for live) neither thread runs: both end, and the end of the rest starts new ones, so that
// many views' resting cameras cost no threads. Both threads run under a copy of the creating
// thread's login. The camera owns both threads and joins them in its destructor.
//
// Threads: the view's operations (seekTo, getTime, isBuffering, isAtBeginning, isAtEnd,
// seekNext_internal, notifySpeed, notifyDragging, mergeIndexBufferCache, requestAudioBuffering) on
// any thread; getAudio on any thread (serialised by the audio lock). Times in ms, sizes in bytes.
//
// A camera of another recorder whose link records recompressed ("lowbandwidthrec" not 0) is played
// in remote streaming mode instead, fixed at construction: no thread runs; while capture is on and a
// viewer asks for a size, one repeating "getrecording" request on the link fetches the frames the
// other recorder's view shows, and each answer is decoded on the link's reading thread.
// Lock order: the camera's remote lock before the link's request lock.
class dvrCamera_viewer : public dvrCamera_compressed, public dvrViewCamera, public dvrAbortChecker {
public:
    // The frame data of one index row, shared between successive index buffers. The flags and frames
    // of video rows are written by the playback thread, those of audio rows inside getAudio; other
    // threads read them under the lock.
    class Data {
    public:
        using Frame = dvrRecordSource::FrameReader::Frame;

        bool valid() const;
        bool loaded() const;
        bool covered() const;
        std::vector<Frame> frames() const;
        dvrSharedObject<dvrDynamicBuffer<unsigned char>> buffer() const;
        // The capture time of the first KEY frame, when loaded and valid; none otherwise.
        std::optional<dvrTime> firstKeyTime() const;

        void setCovered();
        void setRead(bool valid, std::vector<Frame> frames, dvrSharedObject<dvrDynamicBuffer<unsigned char>> buffer);
        // Clears valid and lets go of the bytes.
        void invalidate();

    private:
        mutable std::mutex m_lock;
        bool m_valid = false;
        bool m_loaded = false;
        bool m_covered = false;
        std::vector<Frame> m_frames;
        dvrSharedObject<dvrDynamicBuffer<unsigned char>> m_buffer;
    };
    using DataHandle = dvrSharedObject<Data>;
    using Entries = std::map<dvrDataIndex, DataHandle>;

    // One index buffer: the rows of one stream around the playback time. Never changed once published;
    // the filler replaces it whole.
    struct IndexBuffer {
        dvrTime from;
        dvrTime to;
        bool atBeginning = false;
        dvrTime beginningCheckedAt;
        bool atEnd = false;
        dvrTime endCheckedAt;
        std::shared_ptr<Entries const> entries = std::make_shared<Entries const>();
    };
    using IndexBufferHandle = dvrSharedObject<IndexBuffer const>;

    // Index buffers per media type: one for video, one per audio track.
    static constexpr unsigned VideoBuffers = 1;
    static constexpr unsigned AudioBuffers = 2;

    // viewerId: the live camera's id, which becomes this camera's; recordedId: the id under which its
    // recordings are indexed. The live camera is looked up among the core's objects: its label names
    // this camera and its settings marked for playback (flag 0x40) are copied. In local mode both
    // threads start. The camera is initialised; its maker holds it through a shared handle.
    dvrCamera_viewer(dvrRecordSource const& source, dvrCameraID const& viewerId, dvrCameraID const& recordedId);
    // Stops capture, ends and joins both threads, notifies 0 and ends a running remote request.
    ~dvrCamera_viewer() override;
    dvrCamera_viewer(dvrCamera_viewer const&) = delete;
    dvrCamera_viewer& operator=(dvrCamera_viewer const&) = delete;

    dvr::UString getType() const override;
    // The type record of playback cameras ("viewer"): a camera type of its own that is never
    // registered, so it can be neither added nor listed among the types users choose from.
    PeripheralFactory<dvrDevice> const* getDeviceType() const override;
    int getDeviceID() const override { return m_viewerId.device; }
    int getChannel() const override { return m_viewerId.channel; }
    int getRecordDeviceID() const override { return m_recordedId.device; }
    int getRecordChannel() const override { return m_recordedId.channel; }
    dvrRecordSource getRecordSource() const override { return m_source; }
    std::unique_ptr<dvrCameraThread> createCaptureThread() override { return nullptr; }
    int captureImage() override { return 0; }
    // The live camera's answer; true when it is not found.
    bool hasAudio() const override;
    // The live camera's answer when it is a compressed-stream camera, else 0.
    int skipPFrames() const override;
    // A setting marked for playback (0x40) is also set on the live camera when its value differs
    // there; every command then applies to this camera.
    void handleCommand(dvrCommand const& command) override;
    // Follows "rt_flipH", "rt_flipV" and "skippframes" of the live camera. On each refresh tick of
    // the interface (about every 100 ms) the picture age of the status record (bufferLevel) returns
    // to 0 while the picture lies within 30 s of the playback time; otherwise it grows, by 1 from 0
    // and then by one per 8 ms since the last growing tick, up to 255, where it stays.
    using dvrCamera_compressed::receiveNotify;
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data) override;

    // Remote streaming mode: (re)issues the request for the size the viewers need; shows one answer.
    void resRequestsUpdated();
    void neededResolutionChanged() override { resRequestsUpdated(); }
    void receiveImage(unsigned char* data, unsigned length, unsigned id);
    bool isRemote() const { return m_remoteMode; }
    // The id of the running remote request; 0 when none.
    std::uint32_t remoteRequestId() const;

    // Whether the current picture is valid and was captured within 30 s of the playback time, the
    // bound within which it counts as the recording at that time (and its age stays 0).
    bool showsPlaybackTime() const;

    // The view's side.
    void seekTo(dvrTime const& time) override;
    dvrTime getTime() const override;
    bool isBuffering() const override;
    // The playback time of the playback thread's last finished pass; views wait until it equals
    // their playback time.
    dvrTime getProcessedTime() const override;
    // Speed 0 and dragging stop all audio output at once.
    void notifySpeed(int speed) override;
    void notifyDragging(bool dragging) override;
    void setSearchArea(std::int64_t const& mask);
    std::int64_t getSearchArea() const override;
    void setAreaSearch(bool on);
    bool getAreaSearch() const override;
    // Hands the view's index rows of its window [from, to) to the filler and wakes it.
    void mergeIndexBufferCache(std::shared_ptr<std::set<dvrDataIndex> const> const& rows, dvrTime const& from,
                               dvrTime const& to) override;
    // No recording before (after) the playback time in any buffer, as the filler last found at a time
    // not before (not after) it; false while buffering.
    bool isAtBeginning() const override;
    bool isAtEnd() const override;
    // The times of the next (direction FORWARD) or previous frame step from t over every buffer: with
    // one buffer, forward gives the next frame's time, backward 1 ms before the current frame's time.
    std::pair<dvrTime, dvrTime> seekNext_internal(dvrTime const& t, TemporalDirection direction) const;
    std::pair<dvrTime, dvrTime> frameStepEdges(dvrTime const& t, bool forward) const override
    {
        return seekNext_internal(t, forward ? FORWARD : BACKWARD);
    }
    // Publishes a new empty index buffer for every media type and sets the picture age to 0.
    void clearIndexBuffers() override;
    // The live camera's current picture becomes this camera's; nothing without a live camera or before
    // its first picture.
    void showLivePicture() override;
    // While any hold for live lives the camera rests: its capture is stopped (the playback thread
    // passes no frames, the camera has no picture of its own) and its buffer filler fetches nothing.
    dvr::RequestHandle holdWhileLive() override { return m_restRequests.request(nullptr); }
    bool resting() const { return !m_restRequests.empty(); }
    // The camera itself: setSearchArea, setAreaSearch and a change of the exclusive audio output that
    // changes what it buffers raise DVR_NOTIFY_VIEW_CAMERAS.
    dvrNotifier* searchNotifier() override;
    // Wakes the playback thread for one more pass.
    void wakePlayback();
    // Buffering while the playback time lies outside the window of a buffer (audio buffers only
    // while audio is buffered); network state 6 while buffering, else 1; wakes the playback thread.
    void updateBufferingStatus();

    // The published index buffer of a media type (a copy of the handle); an empty buffer for an index
    // out of range.
    IndexBufferHandle getIndexBuffer(dvr::MediaType type, unsigned index) const;
    // Publishes a buffer (the filler's and a view's reset).
    void setIndexBuffer(dvr::MediaType type, unsigned index, IndexBufferHandle const& buffer);

    // Audio.
    // A request that the audio buffers be filled; lives while any copy of the handle does.
    dvr::RequestHandle requestAudioBuffering();
    bool bufferAudio() const override;
    // The data of the audio row under t (the playback time when t is unset) of a track, read when it
    // was not read yet; frame is set to the index of the frame that plays at t, or to the number of
    // frames when none does. Empty, frame unset, before the track's first row.
    DataHandle getAudio(std::optional<std::size_t>& frame, dvrTime t, unsigned track, dvrAbortChecker* abort);
    // Keeps an audio-buffering request of its own exactly while this camera holds the exclusive audio.
    void onExclusiveAudioChanged();

    // True once the threads were asked to end.
    bool checkForAbort() override;

    // The helpers over a buffer's rows.
    // The first row later than t at ms resolution.
    static Entries::const_iterator firstEntryAfter(Entries const& entries, dvrTime const& t);
    // The row's first keyframe time: from its frames once read, else its own time when its flags mark
    // a keyframe or a chain (bits 0 and 1).
    static std::optional<dvrTime> keyframeTimeOf(Entries::value_type const& entry);
    // The latest frame time not after t and the earliest after t among the row before
    // firstEntryAfter(t) and the row at it, their frames included.
    static std::pair<std::optional<dvrTime>, std::optional<dvrTime>> neighbourTimes(Entries const& entries,
                                                                                    dvrTime const& t);
    // A failed row and every later row up to the next keyframe lose their data.
    static void invalidateUselessData(Entries const& entries);

protected:
    // The camera core's start, then a playback pass; in remote mode the request starts.
    bool startCapture() override;
    // In remote mode the request ends.
    void stopCapture() override;

private:
    // What the playback thread keeps across passes.
    struct PlaybackState {
        std::map<dvrTime, DataHandle> sequence;
        std::optional<dvrTime> lastShown;
        struct AudioPlay {
            bool played = false;
            dvrExtendedImageHeader::Timestamp frame;
            dvrTime clipEnd;
        };
        AudioPlay audio[AudioBuffers];
        int audioSource = -1;
    };

    // Copies of the handles of the video buffers and, with audio, of the audio buffers, in order.
    std::vector<IndexBufferHandle> buffers(bool withAudio) const;
    void findLiveCamera();
    dvrSharedObject<dvrCamera> liveCamera() const;
    void playbackLoop();
    // One pass of the video step; true when a picture was set.
    bool videoStep(PlaybackState& state, dvrTime const& t);
    void readRows(Entries::const_iterator key, Entries::const_iterator end);
    void audioStep(PlaybackState& state, dvrTime const& t);
    void stopThreads();
    // A new playback thread when the last one ended for a rest, and a new filler thread likewise;
    // nothing while they run or once the camera ends. On the thread that ended the rest.
    void startThreads();
    // The playback thread's way out while the camera rests: true, and the thread no longer counts
    // as running, when the camera still rests and is not ending.
    bool leaveForRest();
    // The refresh tick's picture-age step (see receiveNotify).
    void agePicture();
    // Holds a capture stop request exactly while the camera rests, then wakes the filler and the
    // playback thread (which end when it rests) or starts them again; on the thread that took or
    // dropped a hold.
    void followRest();
    // The live camera's link when it records recompressed.
    static dvrDevice_client* recompressingLink(dvrCamera& live);

    dvrRecordSource const m_source;
    dvrCameraID const m_viewerId;
    dvrCameraID const m_recordedId;
    dvr::LoginState const m_loginState;

    mutable std::mutex m_timeLock;
    dvrTime m_playbackTime = dvrTime::now(); // guarded by m_timeLock
    dvrTime m_processedTime;                 // guarded by m_timeLock
    mutable std::mutex m_bufferingLock;
    bool m_buffering = true; // guarded by m_bufferingLock
    mutable std::mutex m_searchLock;
    std::int64_t m_searchArea = 0; // guarded by m_searchLock
    bool m_areaSearch = false;     // guarded by m_searchLock
    std::atomic<int> m_speed = 1;
    std::atomic<bool> m_dragging = false;
    std::atomic<bool> m_stopRequested = false;
    // The clock (dvrTime::now, ms) at the last tick that let the picture age grow.
    std::atomic<std::int64_t> m_lastPictureTick = 0;

    IndexBufferHandle m_videoBuffers[VideoBuffers];
    IndexBufferHandle m_audioBuffers[AudioBuffers];

    std::mutex m_audioMutex;                     // held for the whole of getAudio
    dvrTime m_lastAudioFrameTime[AudioBuffers];  // playback thread only
    dvrTime m_lastAudioOutputTime[AudioBuffers]; // playback thread only
    dvr::RequestHandler<dvr::DummyRequestParameter> m_audioRequests;
    std::mutex m_ownAudioLock;
    dvr::RequestHandle m_ownAudioRequest; // guarded by m_ownAudioLock
    dvr::MemberSlot<dvrCamera_viewer> m_exclusiveAudioSlot{this, &dvrCamera_viewer::onExclusiveAudioChanged};

    dvr::RequestHandler<dvr::DummyRequestParameter> m_restRequests;
    std::mutex m_restLock;
    dvr::RequestHandle m_restStop; // guarded by m_restLock
    dvr::MemberSlot<dvrCamera_viewer> m_restSlot{this, &dvrCamera_viewer::followRest};

    bool m_remoteMode = false; // fixed at construction
    mutable std::recursive_mutex m_remoteMutex;
    dvrDevice_client* m_remoteDevice = nullptr; // guarded by m_remoteMutex; null once the link went
    std::uint32_t m_remoteRequestId = 0;        // guarded by m_remoteMutex
    dvrSharedObject<dvrResponseHandler> m_responseHandler;

    dvrWakeUp m_wakeUp;
    std::unique_ptr<dvrBufferFiller> m_filler;
    std::mutex m_threadsLock;       // guards m_playbackRunning, setting m_stopRequested and starting m_thread
    bool m_playbackRunning = false; // guarded by m_threadsLock
    bool m_observingTicks = false;  // playback threads only, one after the other
    int m_audioSource = -1;         // playback threads only; reserved by the first
    bool m_audioReserved = false;   // playback threads only
    std::thread m_thread;
};
