// dvrCamera: the base of every camera object the core lists, with its common settings, pictures,
// live statistics, motion masks and motion detection.
#pragma once

#include "audio/sample_idx.h"
#include "devices/analytics_api.h"
#include "devices/cam_status.h"
#include "devices/capturing_device.h"
#include "devices/motion_mask.h"
#include "devices/resolution_request.h"
#include "image/image.h"
#include "image/motion_buffer.h"
#include "objects/object.h"
#include "playback/record_source.h"
#include "runtime/signal.h"
#include "tools/camera_id.h"
#include "tools/geometry.h"
#include "tools/time.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class dvrCommand;
class dvrCameraThread;
class dvrDevice;
class dvrDome;
class dvrNetworkStateChecker;

namespace audio {
class AudioClip;
class Microphone;
} // namespace audio

// A camera: one video input of a device, a network camera that is its own device, a camera of a
// remote recorder or of an opened backup. Its identity and settings are those of dvrObject; its
// setting set has the type word "camera" and holds the common camera settings declared by the
// constructor (camera_settings_schema.cpp), followed by the driver's own.
//
// The camera owns its live statistics (getStatus), its current picture for viewers and snapshots, the
// two motion masks and the motion state of its detection. Drivers give it pictures with setImage and
// run motionDetect once per processed frame on their capture thread.
//
// Capture starts and stops through dvr::CapturingDevice: the camera then makes and ends the driver's
// capture thread. A camera is destroyed only after capture has stopped (deinit in the concrete class's
// destructor). The camera owns the registry of its analytics objects and its ten areas.
//
// dvrObject and dvr::CapturingDevice are virtual bases (see dvrDevice); a derived class's
// constructor names dvrObject(core) itself. A class that is both a device and a camera overrides
// handleCommand with dvrDevice's, which passes the camera's lines on to applyCameraCommand. Shared
// through dvrSharedObject handles. Any thread may call the accessors; the picture and motion handles
// are swapped whole, the masks under their own lock, the statistics field by field under theirs.
class dvrCamera : public virtual dvrObject, public virtual dvr::CapturingDevice {
public:
    // The camera's fixed capture record (not its settings).
    struct CaptureRecord {
        // The camera's input number on its device; -1 until a channel was selected.
        std::int32_t input = -1;
        // The device number of the camera's identity: for a camera that is its own device, the "ID"
        // it was given; -1 before.
        std::int32_t device = -1;
        // 1 for cameras that their device made on its own (a remote recorder's cameras); the
        // settings file does not write them.
        std::uint8_t createdByDevice = 0;
    };

    // A picture of the camera as packed 24-bit RGB, rows top down, for encoders that take plain
    // bytes. Not valid (isOk false) when the camera has no picture.
    struct Picture {
        int width = 0;
        int height = 0;
        std::vector<std::uint8_t> rgb; // width * height * 3 bytes
        bool isOk() const
        {
            return width > 0 && height > 0 && rgb.size() == static_cast<std::size_t>(width) * height * 3;
        }
    };

    // device: the owning device, not owned; null for a camera without a device. It must outlive the
    // camera (a device keeps its cameras' owner alive by owning it).
    dvrCamera(dvrCore* core, dvrDevice* device);
    ~dvrCamera() override;

    // The owning device: the one given to the constructor, else the camera itself when it is its own
    // device (a network camera); null for a camera without one.
    dvrDevice* getDevice();
    dvrDevice const* getDevice() const;

    // Selects the camera's input channel; true when accepted, and the channel is then remembered as
    // the selected channel and the capture record's input. The base accepts every channel; device
    // classes with fixed inputs refuse the ones they lack and pass the others on to the base.
    virtual bool selectChannel(int channel);
    // The channel last accepted; -1 before any.
    int getSelectedChannel() const { return m_channel.load(); }

    // The media source id of the camera's video: the device's numeric id (for a camera that is its
    // own device, the device number of its identity; -1 without a device) and the selected channel.
    virtual int getDeviceID() const;
    virtual int getChannel() const;
    // True for a camera of another recorder seen over a link: that recorder's access rules, not
    // ours, decide who may see it.
    virtual bool belongsToAnotherRecorder() const { return false; }

    CaptureRecord getSettings() const;
    // Sets the device number of the camera's identity; the device base calls it when a camera that is
    // its own device receives a new "ID".
    void setIdentityDevice(int device);

    // True while "disabled" reads 0.
    bool enabled() const;
    // Input signal of capture boards; 1 (present) for every other camera.
    virtual int getInputSignalStatus() const { return 1; }

    // Stores one "set" line and then applies what the camera derives from it (applyCameraCommand).
    void handleCommand(dvrCommand const& command) override;
    // What a camera does with a "set" line after its value was stored: the legacy mask slices
    // "mask0".."mask5" are merged into the motion mask, which is then written back to "motionmask";
    // "motionmask" and "altsenszone" replace their masks; see applyLinkLossDelayText for
    // "dcstologtimeout" and applyStateCommand (camera_commands.cpp) for "disabled",
    // "receiving_images", "privacymaskcount" and the legacy "group", applyIntegerCommand and
    // applyTextCommand for the rest. Other lines do nothing here.
    void applyCameraCommand(dvrCommand const& command);
    // A "set" of "dcstologtimeout" with a text value (not stored itself): "dcstologtime" becomes the
    // seconds of the duration text (timeStringToLong), or 60 when the text is not valid.
    void applyLinkLossDelayText(dvr::UString const& text);

    // Sets an integer setting that changes with every frame. A not-saved setting that already holds
    // the value is left alone, without the "set" command the plain setter would issue per frame; any
    // other change goes through setI, so the camera's command handling still sees it.
    void setLiveI(dvr::UString const& name, int value);

    // Pictures. getImage: a new handle on the current picture (no pixels copied), empty before the
    // first; overridden by cameras whose picture lives elsewhere. setImage makes the picture current.
    virtual dvrImage getImage() const;
    void setImage(dvrImage const& image);
    // The current picture as users should see it: flipped by "rt_flipH"/"rt_flipV", grown in one
    // direction until it has the ratio of getAspect, and turned clockwise by 90 degrees for each
    // started quarter of "rt_imagerotation". A camera without a picture gives the empty picture.
    dvrImage getShowableImage() const;
    // getShowableImage as packed RGB24 for encoders of plain bytes; invalid without a picture.
    Picture getShowablePicture() const;

    // Width / height of the picture from "camaspect": 0 gives 4:3, 1 5:4, 2 16:9, 3 16:10, 4
    // getAutoAspect and any other value 4:3.
    virtual float getAspect(math::Size_template<int> const& size) const;
    // width / height; 1 when either is 0. Capture-board drivers override it.
    virtual float getAutoAspect(math::Size_template<int> const& size) const;

    // The live statistics.
    dvrCamStatus& getStatus() { return m_status; }
    dvrCamStatus const& getStatus() const { return m_status; }

    // Motion masks. getMotionMask: a new handle on the mask of the mode (the grid is shared; a mask
    // is never changed in place). setMotionMask installs the grid and writes its setting text.
    dvrMotion getMotionMask(MaskMode mode) const;
    void setMotionMask(MaskMode mode, dvrMotion const& mask);
    // Writes the mask of the mode into "motionmask" (or "altsenszone" for the alternative mask) in
    // its Base64 form with the direct setter: observers hear of it, a save is asked for, no "set"
    // command comes back to the camera.
    void syncMaskToSettings(MaskMode mode);

    // Motion detection: the motion score of the current picture against the reference picture (0 =
    // no motion), keeping the cell scores as the last motion, about one second of them as history
    // and the rectangle of recent motion in "md_top", "md_left", "md_bottom" and "md_right". The
    // first picture, and a picture of another size or format than the reference, become the
    // reference and score 0; a camera without a picture scores 0 and changes nothing. Runs on the
    // capture thread only.
    virtual int motionDetect();
    // The grid of the last comparison; no grid before the first.
    dvrMotion getMotion() const;
    // Forgets the reference picture (capture stopped): the next picture starts afresh.
    void clearReferenceImage();

    // Recording (camera_recording.cpp; the per-frame decision is processImage there).

    // Records on a user's request until now plus the seconds (an end already set later is kept) and
    // sets "user_recording" to 1 through the command path. stopUserRecord ends it and sets
    // "user_recording" to 0.
    virtual void startUserRecord(int seconds);
    virtual void stopUserRecord();
    // True until the end instant itself has passed; the first call after that forgets the end and
    // sets "user_recording" to 0.
    virtual bool isUserRecording();
    // The end of the user recording; false, end unchanged, while none is set.
    bool getUserRecordEnd(dvrTime& end) const;
    // Hands the camera's new frames to the recording store, each stamped through validateCaptureTime;
    // 0 when nothing was queued, otherwise non-zero. The camera kinds that record override it; the
    // base queues nothing.
    virtual int queueRecord() { return 0; }
    // Makes time later than the camera's previous capture time (by 1 ms when it is not) and remembers
    // it: the capture times a camera hands out rise strictly, whatever its clock or source says.
    void validateCaptureTime(dvrTime& time);
    // A passive camera (a remote recorder's, or the extra object of a secondary stream) records nothing
    // and runs no motion detection of its own. Read without a lock.
    bool isPassive() const { return m_passive.load(); }
    void setPassive(bool passive) { m_passive = passive; }

    // PTZ dome and patrol (camera_ptz.cpp). The dome is made on first use from "domecom", "domeaddr"
    // and "dometype" and replaced when the port or type changes; one recursive lock serialises the
    // dome and every command on it. The patrol walks the preset list "ptz_patrol<N>" of the active
    // list N ("ptz_patrol_enable"): presets and dwell times in seconds, alternating, cut at "|".

    // Seconds since 1970 of the replaceable clock (dvrTime::now). The patrol moves at the earliest at
    // holdUntil; position is the index of the pair visited last. Each field is written whole.
    struct PatrolState {
        std::atomic<std::int32_t> position = 0;
        std::atomic<std::int32_t> holdUntil = 0;
    };

    // True while "dometype" is not "--none--".
    bool ptzEnabled() const;
    // Replaces the dome by a new one of the type on the port at the address (dvrDome::create, which
    // may give none) and answers 1; -1, nothing changed, when port or type is empty.
    int setDome(dvr::UString const& port, int address, dvr::UString const& type);
    // The entry of a "dome" console line (param[0] the camera, param[1] the verb, then its
    // arguments): checks the right, holds the patrol, runs doDomeCommand. Every command needs a
    // right, whatever its words: "c_preset" for "preset goto", "c_ptz" for all else; false, nothing
    // done and the patrol not held, when the calling thread's login lacks it. A command whose fourth
    // word is "patrol" (what the patrol queues) leaves the hold alone; any other holds the patrol for
    // "ptz_patrol_timeout" seconds, so it stays where the user put the camera.
    virtual bool handleDomeCommand(dvrCommand const& command);
    // Runs one command on the serial dome under the dome lock: "ptz" pan tilt zoom (scaled by
    // "domexspeed", "domeyspeed", "domezspeed" in tenths, the new position then written to "ptz_pan",
    // "ptz_tilt", "ptz_zoom"), "preset" store|goto n, "text" clear|set line character, "focus" n,
    // "iris" n, "menu", "onoff", "pattern" start|stop|run, and any other words as the dome's special
    // command, joined by single blanks. False without a dome (the position settings then read 0) or
    // with too few parameters for the verb; true otherwise, also for an unknown second word. Drivers
    // that steer PTZ over their own protocol override it.
    virtual bool doDomeCommand(dvrCommand const& command);
    // Whether the patrol is on and its rule ("ptz_patrol_rule": empty or naming no rule lets it run)
    // holds now.
    virtual bool shouldPatrol() const;
    // One patrol step, run after each processed frame on the capture thread. False when the patrol is
    // off or its list is empty or has an unpaired last field (nothing moves); true while it waits or
    // its rule is false; otherwise moves to the next pair (wrapping to the first), holds for its dwell
    // time and queues "dome <camera> preset goto <preset> patrol" under the system login.
    virtual bool updatePatrol();
    std::int32_t getPatrolPosition() const;
    std::int32_t getPatrolHoldUntil() const;
    // Raised by drivers that steer PTZ over the network for each "ptz" move: pan, tilt, zoom and the
    // three speed settings divided by 10. The serial path does not raise it.
    using PtzMoveSignal = dvr::Signal<int, int, int, float, float, float>;
    PtzMoveSignal& getPtzMoveSignal() { return m_ptzMoveSignal; }

    // Viewer requests (camera_viewers.cpp). Consumers never switch the camera directly: each holds a
    // request handle from one of four registries, alive while any copy of the handle lives, and the
    // camera follows the live set. Resolution and motion-detection requests keep the camera capturing
    // (each kind through one capture request of its own); a recording request makes every frame
    // recorded; a focus request makes compressed-stream cameras decode every frame. Any thread may
    // take and drop requests; the handlers run on that thread.
    //
    // Lock order: the request state lock, then a registry's lock; neither is held while a capture
    // request is taken or dropped, since that may start or stop capture and stopping waits for the
    // capture thread, which reads the registries.

    // Registers a request for pictures of at least w x h (any values, negative ones included).
    virtual dvr::RequestHandle requestResolution(int w, int h);
    dvr::RequestHandle requestMotionDetection();
    dvr::RequestHandle requestFocus();
    dvr::RequestHandle requestRecording();
    // The largest requested width and the largest requested height, each on its own; (0, 0) without
    // requests, and never below 0.
    dvrResolutionRequest getNeededResolution() const;
    bool motionDetectionRequested() const;
    bool focusRequested() const;
    bool recordingRequested() const;
    // Called, on the thread that changed the requests, when the needed size has changed. The base does
    // nothing; remote and playback cameras fetch pictures of the new size.
    virtual void neededResolutionChanged() {}
    // Switches recording on or off: while on, the camera holds a motion-detection request of its own
    // (recording needs motion) and "show_rec_settings" reads 1. Capture is stopped while the switch
    // changes and restarts as the remaining requests say. Switching on twice keeps one request.
    void setRecordingAllowed(bool allowed);
    bool recordingAllowed() const { return m_recordingAllowed.load(); }

    // Capture start and stop (camera_capture.cpp). The capturing-device layer calls startCapture only
    // while capture is off and stopCapture only while it is on, under its own lock.

    // The driver's capture thread, already running, or none: the camera then captures without a
    // thread. The base makes none.
    virtual std::unique_ptr<dvrCameraThread> createCaptureThread();
    // Applies the driver's capture settings (format, quality, size, rate) before capture starts; the
    // base has none.
    virtual void initCaptureSettings() {}
    // Ends the capture thread, waiting until it has left its loop, and deletes it; nothing without one.
    void deleteCaptureThread();
    bool hasCaptureThread() const { return m_captureThread != nullptr; }

    // The capture step and its wake-up (camera_thread.h). captureImage runs on the capture thread once
    // per step: 0 the current picture changed, 1 frames arrived but gave no new picture, 2 nothing
    // new. The base captures nothing. wakeCaptureThread is how a producer thread tells a capture
    // thread of the woken kind that it handed the camera a frame; nothing without a thread.
    virtual int captureImage() { return 2; }
    void wakeCaptureThread();

private:
    std::mutex m_captureThreadLock; // guards m_captureThread against wakeCaptureThread

protected:
    // initCaptureSettings, then the driver's capture thread; the patrol starts from its first pair and
    // moves at the earliest 10 s later; the link watcher is linked and registered with the main loop's
    // tick (kept after a stop). Always true.
    bool startCapture() override;
    // Ends and deletes the capture thread, sets both frame counters to 0 and empties the picture and
    // the reference picture of motion detection.
    void stopCapture() override;
    // Makes the grid the last motion (getMotion), for a camera whose grids come with its frames
    // instead of from its own detection (recorded frames).
    void setMotion(dvrMotion const& motion) { m_lastMotion = motion; }

public:
    // Record identity, status text and RTSP addresses (camera_status_text.cpp).

    // The device number and channel under which the camera's recordings are indexed: the media
    // source id by default; cameras that stand for recordings made elsewhere (backups) override them.
    virtual int getRecordDeviceID() const { return getDeviceID(); }
    virtual int getRecordChannel() const { return getChannel(); }
    dvrCameraID getRecordID() const { return dvrCameraID(getRecordDeviceID(), getRecordChannel()); }
    // Where the camera's recordings live: the local store by default.
    virtual dvrRecordSource getRecordSource() const { return {}; }

    // Nine lines joined by "\n": the source of the recordings ("Source: " and the label of the device
    // the record source names, "Local" when it names none or one the directory no longer lists), the
    // type ("Type: " and the device type's display name, empty without a type record), the current
    // picture's width, height, pixel format ("No image" without a picture) and decoder, the frames
    // received and recorded, the last and average frame sizes in kB (1000 bytes, truncated), the
    // bitrate in kbps (average size x rate / 1000, truncated, x 8) and the frame rate with one
    // decimal. The templates, "Local" and "No image" are translated. Any thread.
    virtual dvr::UString getStatusText() const;

    // Writes the two stream addresses of the built-in RTSP server into "rtspurl_uuid" (base and the
    // camera's UUID) and "rtspurl_number" (base, "camera/", site, "/", number) through the setting
    // set; an empty base empties both. base is "rtsp://<address>:<port>/" (app/rtsp_urls.h makes it).
    void setRTSPURLs(dvr::UString const& base, int site, int number);

    // Audio (camera_audio.cpp).

    // The recording microphone and the live-listening microphone, each made on first use through
    // createMicrophone under the microphone lock and then fed by the audio sample signal. They live as
    // long as the camera. Any thread.
    audio::Microphone* getMicrophone();
    audio::Microphone* getLiveMicrophone();
    // A new microphone owned by the caller: 262144 samples (32.768 s) of mu-law at 8000 samples per
    // second. Drivers whose cameras deliver another format override it.
    virtual std::unique_ptr<audio::Microphone> createMicrophone() const;
    // True while "audiosupport" is not 0.
    virtual bool hasAudio() const;

    // The one camera of the process whose audio plays exclusively, by record identity. toggle gives the
    // output to this camera, or takes it away when this camera holds it; every toggle raises
    // s_exclusiveAudioChangeSignal once, after the holder changed. Any thread.
    bool getExclusiveAudio() const;
    void toggleExclusiveAudio();
    // The switch that routes the operator's voice to the camera's loudspeaker; false at construction.
    // Every toggle raises m_speakAudioSignal on the toggling thread.
    bool getSpeakAudio() const { return m_speakAudio.load(); }
    void toggleSpeakAudio();

    // The last audio spectrum of the audio recording: (magnitude, frequency bin index) per bin, in bin
    // order. Written by the capture thread, read by display code.
    void setAudioSpectrum(std::vector<std::pair<float, int>> const& spectrum);
    std::vector<std::pair<float, int>> getAudioSpectrum() const;
    // The sound measure of a band of the spectrum: the pairs in descending magnitude, adding up the
    // square roots of the magnitudes whose square root is above sensitivity.
    static float measureAudioBand(std::vector<std::pair<float, int>> spectrum, float sensitivity);

    // Raised by the camera's stream receivers with each piece of received audio: its bytes, their
    // count and the index of its first sample. The microphones listen to it.
    dvr::Signal<unsigned char const*, unsigned int, audio::SampleIdx const&> m_audioSampleSignal;
    // Raised with each clip to be played on the camera's loudspeaker.
    dvr::Signal<audio::AudioClip const&> m_audioClipSignal;
    // Raised on every change of the speak-audio switch.
    dvr::Signal<> m_speakAudioSignal;
    // Raised after every change of the exclusive audio holder; listeners re-read getExclusiveAudio.
    static dvr::Signal<> s_exclusiveAudioChangeSignal;

protected:
    CaptureRecord& captureRecord() { return m_record; }

    // The four-character identifier of the camera's current decoder for the status text; empty
    // without one. Compressed-stream cameras read their decoder under their frame lock.
    virtual std::string getDecoderIdentifier() const;

private:
    void declareSettings();
    // Step 13 of motionDetect: the rectangle of the cells whose recent motion passes, with margins.
    void publishMotionRectangle(int score);
    // The microphone in slot, made and connected on first use.
    audio::Microphone* microphone(std::unique_ptr<audio::Microphone>& slot);

    // A "set" of "domecom" or "dometype": makes the dome anew and keeps "ptz_enabled" and
    // "serial_ptz_enabled" up to date.
    void applyDomeCommand(dvrCommand const& command);
    // A change of "livemode" ("live mode only") forbids or allows recording.
    void applyViewerCommand(dvrCommand const& command);
    // The handlers of changed resolution and motion-detection requests.
    void onResRequestsUpdated();
    void onMotionRequestsUpdated();
    // Takes or drops the capture request `held` until it is active exactly while the registry that
    // `requested` asks about holds a request.
    void followRequests(bool (dvrCamera::*requested)() const, dvr::RequestHandle& held);
    bool resolutionRequested() const;
    // The dome, made from the settings when there is none yet; may be none. Under the dome lock.
    dvrDome* getDome();

    dvrDevice* const m_device;
    std::atomic<int> m_channel = -1;
    mutable std::mutex m_lock; // guards m_record and m_lastCaptureTime
    CaptureRecord m_record;
    dvrTime m_lastCaptureTime;
    std::atomic<bool> m_passive = false;
    // Held while "user_recording" is written, so users and the capture thread agree on the end.
    mutable std::mutex m_userRecordLock;
    dvrTime m_userRecordEnd; // unset while no user recording runs

    dvrCamStatus m_status;

    dvrImage m_image;          // the current picture; the handle guards itself
    dvrImage m_referenceImage; // what motion detection compares with; capture thread only

    mutable std::mutex m_maskLock; // guards the two mask handles
    dvrMotion m_motionMask;
    dvrMotion m_altSensitivityMask;

    dvrMotion m_lastMotion; // the handle guards itself
    std::deque<dvrMotion> m_motionHistory; // oldest first; capture thread only

    // Audio. Lock order: m_microphoneLock is never held while a signal is raised.
    std::mutex m_microphoneLock; // guards the two microphone slots
    std::unique_ptr<audio::Microphone> m_microphone;
    std::unique_ptr<audio::Microphone> m_liveMicrophone;
    std::atomic<bool> m_speakAudio = false;
    mutable std::mutex m_spectrumLock;
    std::vector<std::pair<float, int>> m_audioSpectrum; // guarded by m_spectrumLock
    static std::mutex m_exclAudioMutex;
    static std::optional<dvrCameraID> m_exclAudioOut; // guarded by m_exclAudioMutex

    std::recursive_mutex m_domeLock; // guards m_dome and every command on it
    std::unique_ptr<dvrDome> m_dome;
    PatrolState m_patrol;
    PtzMoveSignal m_ptzMoveSignal;

    std::unique_ptr<dvrCameraThread> m_captureThread;
    std::unique_ptr<dvrNetworkStateChecker> m_linkWatcher;

    // Declared in this order so that the held handles and the slots go before the registries.
    dvr::RequestHandler<dvr::DummyRequestParameter> m_motionRequests;
    dvr::RequestHandler<dvrResolutionRequest> m_resRequests;
    dvr::RequestHandler<dvr::DummyRequestParameter> m_recordingRequests;
    dvr::RequestHandler<dvr::DummyRequestParameter> m_focusRequests;
    std::mutex m_requestStateLock; // guards m_neededResolution and the check-and-store of the handles
    dvrResolutionRequest m_neededResolution;
    dvr::RequestHandle m_motionCaptureRequest;
    dvr::RequestHandle m_resCaptureRequest;
    std::mutex m_recordingAllowedLock; // serialises setRecordingAllowed
    dvr::RequestHandle m_allowedMotionRequest;
    std::atomic<bool> m_recordingAllowed = true;
    dvr::MemberSlot<dvrCamera> m_motionRequestsSlot{this, &dvrCamera::onMotionRequestsUpdated};
    dvr::MemberSlot<dvrCamera> m_resRequestsSlot{this, &dvrCamera::onResRequestsUpdated};

    // State settings (camera_commands.cpp). While "disabled" is on the camera holds a capture-stop
    // request and the broken reason "Manually disabled"; "receiving_images" going from 1 to 0 with
    // "erroronvideoloss" on raises the video-lost system error, going back to 1 resolves it; a non-zero
    // "privacymaskcount" queues the console line "showprivacymaskerrordialog"; the legacy integer
    // "group" N of older settings files puts the camera's name into legacy camera access group N
    // (cameras of a remote recorder excepted).
    void applyStateCommand(dvrCommand const& command);
    // Takes or drops the two "disabled" handles so that they are held exactly while the stored
    // "disabled" is on; raises DVR_NOTIFY_CAMERA_DISABLED for every line that leaves it on, and
    // DVR_NOTIFY_CAMERA_ENABLED, after dropping them, for every line that leaves it off.
    void followDisabledSetting();
    void followImageArrival(bool receiving);
    // Held while the "disabled" handles are taken, which may stop capture and wait for the capture
    // thread; that thread never takes it. The handles are dropped after it is released.
    std::mutex m_disabledLock;
    dvr::RequestHandle m_disabledStopRequest;   // guarded by m_disabledLock
    dvr::RequestHandle m_disabledBrokenRequest; // guarded by m_disabledLock
    // The last "receiving_images" seen (false at construction), so the error is raised once per loss.
    std::atomic<bool> m_receivingImages = false;

public:
    // Analytics and the commands with side effects (analytics_api.cpp, camera_commands.cpp).

    // The registry of the analytics objects attached to the camera and its ten areas; lives as long
    // as the camera.
    AnalyticsAPI& getAnalyticsAPI() { return *m_analytics; }
    AnalyticsAPI const& getAnalyticsAPI() const { return *m_analytics; }
    // Recomputes the camera's addresses on the built-in RTSP server through the installed camera
    // addresses service (devices/camera_addresses.h); nothing while none is installed.
    virtual void refreshRTSPURLs();

private:
    // The integer "set" lines that change other settings or make things: the legacy motion
    // sensitivities, the dome address, the camera number, plate recognition and button rules.
    void applyIntegerCommand(dvrCommand const& command, int value);
    // The text "set" lines of the areas ("area" + digit, + "_name", + "_drawtype"), the UUID and the
    // dome preset names.
    void applyTextCommand(dvrCommand const& command);
    // Adds the rule "Button <button + 1> pressed on camera <label> (<i>)" (blanks as "_", the first i
    // whose name no rule has) with one "Button pressed" condition on this camera's button.
    void createButtonRule(int button);

    std::unique_ptr<AnalyticsAPI> const m_analytics = std::make_unique<AnalyticsAPI>();
};
