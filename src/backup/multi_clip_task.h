// dvr::MultiClipTask: the export of the recordings of one or more cameras into one video file.
#pragma once

#include "backup/frame_plan.h"
#include "backup/progressive.h"
#include "codecs/codec.h"
#include "image/image.h"
#include "runtime/request_handler.h"
#include "runtime/shared_object.h"
#include "runtime/task.h"
#include "text/ustring.h"
#include "tools/abort_checker.h"
#include "tools/camera_id.h"
#include "tools/geometry.h"
#include "tools/interval.h"
#include "tools/time.h"

#include <wx/string.h>

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class dvrCamera;
class dvrCamera_viewer;
class dvrView;

namespace dvr {

// Writes one video file from the recordings of playback cameras over time ranges: with one camera its
// picture, with several a square grid of their pictures, each frame stamped with the recorded date
// and time (and, for one camera, its label) and carrying the logo watermark at the bottom right.
//
// Construction plans the frames: only cameras the creating login may see (the right "c_rec" and the
// frame reading services' camera rights) are planned; one frame every 1 / frame rate seconds of the
// recorded ranges, or, for a time lapse, spread so that the clip lasts about the wanted length. init
// creates the encoder and the output file, always a plain file (its path is made absolute, so no name
// is read as another kind of address). execute plays the plan through a paused playback view of its
// own, composes, stamps and encodes each frame and records the export in the user action log. A run
// that wrote no frame, an aborted run and a task destroyed unrun leave no file; every other run ends
// the file with its trailer.
//
// Made, planned and initialised on the caller's thread; execute then runs on one scheduler worker
// under the creating login and raises DVR_NOTIFY_CHANGED after every frame. abort, checkForAbort and
// the counters from any thread. Sizes in pixels, times in ms unless told.
class MultiClipTask : public Task, public Progressive, public Abortable, public dvrAbortChecker {
public:
    using Cameras = std::vector<dvrSharedObject<dvrCamera_viewer>>;
    using Size = math::Size_template<int>;

    // The longest clip areValidForClip accepts, in seconds.
    static constexpr std::int64_t s_maxClipSeconds = 7200;
    // How long (ms of steady time) one frame waits for its cameras to load the recorded moment before
    // the run gives up.
    static constexpr std::int64_t s_loadTimeoutMs = 30000;

    // An empty task: grid 1 x 1, no plan.
    MultiClipTask();
    MultiClipTask(dvrSharedObject<Cameras> const& cameras, dvrTime const& begin, dvrTime const& end, bool withAudio,
                  std::optional<int> timeLapseLength);
    MultiClipTask(dvrSharedObject<Cameras> const& cameras, std::vector<Interval> const& intervals, bool withAudio,
                  std::optional<int> timeLapseLength);
    // Deletes what an unrun task's init created.
    ~MultiClipTask() override;

    // The encoder of the type and the output file (format, frame size, which the muxer may adjust,
    // and the size of the composed picture inside it); false with errorText on failure.
    bool init(dvrCodec::Type type, dvrCodec::FileFormat format, wxString const& file, Size const& frameSize,
              Size const& contentSize, int quality, bool withAudio, int frameRate);
    bool init(dvrCodec::Type type, dvrCodec::FileFormat format, wxString const& file, Size const& size, int quality,
              bool withAudio, int frameRate)
    {
        return init(type, format, file, size, size, quality, withAudio, frameRate);
    }

    // Appends one group planned from the cameras over the intervals; progressMax becomes its count.
    void calculateFrames(dvrSharedObject<Cameras> const& cameras, std::vector<Interval> const& intervals);
    // Appends a ready group; progressMax grows by its count.
    void push(std::unique_ptr<Frames> group);

    void execute() override;
    // The picture to encode for a finished frame; the frame itself here.
    virtual dvrImage onAboutToAddFrame(dvrImage const& picture, dvrTime const& time);

    std::int32_t getProgress() const override { return m_progress.load(); }
    std::int32_t getProgressMax() const override { return m_progressMax.load(); }
    void abort() override { m_aborted.store(true); }
    bool checkForAbort() override { return m_aborted.load(); }

    // The first planned moment; (0, 0) without one.
    dvrTime getStartTime() const;
    bool usesSingleCamera() const;
    static Size getDefaultResolution(Cameras const& cameras);
    Size getDefaultResolution() const;
    static bool areValidForClip(std::vector<Interval> const& intervals);
    // Waits, 3 ms between looks, until no camera of the view buffers and each has processed the
    // moment; false at once on an abort, and false when that has not happened within s_loadTimeoutMs
    // of steady time (a record source that stopped answering).
    static bool waitForCameras(dvrView const& view, dvrTime const& moment, dvrAbortChecker& abort);

    bool isInitialized() const { return m_codec != nullptr; }
    wxString const& getErrorText() const { return m_errorText; }
    wxString getFileName() const { return m_fileName; }
    unsigned getGridSize() const { return m_gridSize; }
    Size getFrameSize() const { return m_frameSize; }
    std::list<std::unique_ptr<Frames>> const& getGroups() const { return m_groups; }
    std::optional<std::map<dvrCameraID, std::map<int, int>>> const& getAudioStreams() const { return m_audioStreams; }
    void setWatermark(bool on) { m_watermark = on; }
    void setRemoveFileOnAbort(bool on) { m_removeFileOnAbort = on; }

private:
    struct AudioTrackState {
        dvrTime lastStart{0, 0};
        dvrTime writtenEnd{0, 0};
    };
    struct Run;

    // Moves to the next planned moment; false when the plan is used up.
    bool seekToNextFrame(Run& run);
    void writeAudio(Run& run, dvrCamera_viewer& camera);
    void removeFile() const;

    std::unique_ptr<dvrCodec> m_codec;
    wxString m_fileName;
    wxString m_errorText;
    Size m_frameSize{0, 0};
    Size m_contentSize{0, 0};
    unsigned m_gridSize = 1;
    std::list<std::unique_ptr<Frames>> m_groups;
    std::unique_ptr<Frames> m_currentGroup;
    std::unique_ptr<Frames::Timestamp> m_currentTimestamp;
    std::atomic<std::int32_t> m_progress{0};
    std::atomic<std::int32_t> m_progressMax{0};
    int m_frameRate = 25;
    std::atomic<bool> m_aborted{false};
    bool m_removeFileOnAbort = true;
    bool m_watermark = true;
    std::optional<bool> m_withAudio;
    std::optional<int> m_timeLapseLength;
    std::optional<std::map<dvrCameraID, std::map<int, int>>> m_audioStreams;
    std::vector<dvr::RequestHandle> m_viewerRequests;
    bool m_ran = false;
};

// The live camera of a planned camera (by the device number and channel of its id); empty when none.
dvrSharedObject<dvrCamera> getCamera(Frames::Camera const& camera);

} // namespace dvr
