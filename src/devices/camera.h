// dvrCamera: the base of every camera object the core lists, a facade over the camera's capture,
// motion, PTZ, viewer requests and audio.
#pragma once

#include "audio/sample_idx.h"
#include "devices/analytics_api.h"
#include "devices/cam_status.h"
#include "devices/camera_audio.h"
#include "devices/camera_motion.h"
#include "devices/camera_ptz.h"
#include "devices/camera_viewers.h"
#include "devices/camera_frame_settings.h"
#include "devices/capturing_device.h"
#include "image/image.h"
#include "objects/object.h"
#include "records/record_source.h"
#include "runtime/signal.h"
#include "tools/camera_id.h"
#include "tools/geometry.h"
#include "tools/time.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class dvrCameraThread;
class dvrDevice;
class dvrNetworkStateChecker;

namespace audio {
class AudioClip;
} // namespace audio

// A camera: one video input of a device, a network camera that is its own device, a camera of a
// remote recorder or of an opened backup. Its setting set ("camera") holds the common camera settings
// (camera_settings_schema.cpp), then the driver's own. Drivers give it pictures with setImage and run
// motionDetect once per frame on their capture thread; dvr::CapturingDevice starts and stops capture,
// which makes and ends the driver's capture thread. A camera is destroyed only after capture stopped
// (deinit in the concrete class's destructor). dvrObject and dvr::CapturingDevice are virtual bases (see
// dvrDevice). Shared through dvrSharedObject handles; any thread may call the public methods.
//
// Each concern is an owned member object with its own locks, handed out by motion(), ptz(), viewers(),
// audio() and getAnalyticsAPI(); the camera keeps its identity record and user recording (m_lock,
// m_userRecordLock), the capture thread (m_captureThreadLock), the current picture (the handle guards
// itself), the live statistics and the "disabled" state (m_disabledLock).
class dvrCamera : public virtual dvrObject, public virtual dvr::CapturingDevice {
public:
    // The camera's fixed capture record (not its settings): the input number on its device (-1 until
    // a channel was selected); the device number of its identity (for a camera that is its own device
    // the "ID" it was given, -1 before); 1 for cameras their device made on its own (a remote
    // recorder's), which the settings file does not write.
    struct CaptureRecord {
        std::int32_t input = -1;
        std::int32_t device = -1;
        std::uint8_t createdByDevice = 0;
    };

    using Picture = dvrCameraPicture;
    using PtzMoveSignal = dvrCameraPtz::MoveSignal;

    // device: the owning device, not owned, which must outlive the camera; null for none.
    dvrCamera(dvrCore* core, dvrDevice* device);
    ~dvrCamera() override;

    // Identity (camera.cpp). getDevice: the constructor's device, else the camera itself when it is
    // its own device, else null. selectChannel: true when accepted (the base accepts every channel,
    // devices with fixed inputs refuse the ones they lack), and the channel becomes the selected one
    // and the record's input. getDeviceID/getChannel: the media source id of the camera's video.
    dvrDevice* getDevice();
    dvrDevice const* getDevice() const;
    virtual bool selectChannel(int channel);
    int getSelectedChannel() const { return m_channel.load(); }
    virtual int getDeviceID() const;
    virtual int getChannel() const;
    CaptureRecord getSettings() const;
    void setIdentityDevice(int device);
    bool enabled() const; // "disabled" reads 0
    // A camera of another recorder seen over a link: that recorder's access rules decide who sees it.
    virtual bool belongsToAnotherRecorder() const { return false; }
    virtual int getInputSignalStatus() const { return 1; } // capture boards: input signal; others 1

    // Setting lines (camera.cpp, camera_commands.cpp). handleCommand stores one "set" line, then
    // applyCameraCommand applies what the camera derives from it: the masks, the dome, "livemode",
    // "dcstologtimeout" (applyLinkLossDelayText: the seconds of the duration text into
    // "dcstologtime", 60 when not valid), the state settings and the integer and text lines below. A
    // class that is both device and camera takes dvrDevice's handleCommand, which calls the latter.
    void handleCommand(dvrCommand const& command) override;
    void applyCameraCommand(dvrCommand const& command);
    void applyLinkLossDelayText(dvr::UString const& text);
    // Sets a not-saved integer that changes with every frame without a "set" command when it already
    // holds the value; any other change goes through setI.
    void setLiveI(dvr::UString const& name, int value);

    // Pictures (camera.cpp). getImage: a new handle on the current picture, empty before the first.
    // getPictureToShow: the current picture for someone who shows it (a snapshot, a re-encoded
    // stream), in the full quality a viewer sees; the base answers getImage. getShowableImage: that
    // picture flipped by "rt_flipH"/"rt_flipV", grown in one direction to getAspect's ratio
    // and turned by 90 degrees per started quarter of "rt_imagerotation". getAspect: from
    // "camaspect" (0 4:3, 1 5:4, 2 16:9, 3 16:10, 4 getAutoAspect, else 4:3); getAutoAspect: w / h, 1
    // when either is 0.
    virtual dvrImage getImage() const;
    virtual dvrImage getPictureToShow() const { return getImage(); }
    void setImage(dvrImage const& image);
    dvrImage getShowableImage() const;
    Picture getShowablePicture() const;
    virtual float getAspect(math::Size_template<int> const& size) const;
    virtual float getAutoAspect(math::Size_template<int> const& size) const;
    dvrCamStatus& getStatus() { return m_status; }
    dvrCamStatus const& getStatus() const { return m_status; }

    // The member objects (each header tells its locks and threads): motion masks and detection,
    // the serial dome and its patrol, the viewers' requests, the microphones and audio switches.
    dvrCameraMotion& motion() { return m_motion; }
    dvrCameraMotion const& motion() const { return m_motion; }
    dvrCameraPtz& ptz() { return m_ptz; }
    dvrCameraPtz const& ptz() const { return m_ptz; }
    dvrCameraViewers& viewers() { return m_viewers; }
    dvrCameraViewers const& viewers() const { return m_viewers; }
    dvrCameraAudio& audio() { return m_audio; }
    dvrCameraAudio const& audio() const { return m_audio; }

    // Runs on the capture thread once per frame; drivers whose grids come with their frames override
    // it or call setMotion.
    virtual int motionDetect();

    // Recording (camera_recording.cpp). startUserRecord records until now plus the seconds (a later
    // end is kept) and sets "user_recording" to 1 through the command path; stopUserRecord ends it.
    // isUserRecording is true until the end has passed, and the first call after forgets it.
    // queueRecord hands new frames to the store (0 when nothing was queued); the base queues nothing.
    // validateCaptureTime makes capture times rise strictly (by 1 ms when they would not).
    virtual void startUserRecord(int seconds);
    virtual void stopUserRecord();
    virtual bool isUserRecording();
    bool getUserRecordEnd(dvrTime& end) const;
    virtual int queueRecord() { return 0; }
    void validateCaptureTime(dvrTime& time);
    // A passive camera (a remote recorder's, or a secondary stream's object) records nothing and runs
    // no motion detection of its own.
    bool isPassive() const { return m_passive.load(); }
    void setPassive(bool passive) { m_passive = passive; }

    // PTZ. handleDomeCommand: a "dome" console line; needs "c_preset" for "preset
    // goto" and "c_ptz" for all else (false, nothing done, without it); any command but the patrol's
    // own holds the patrol for "ptz_patrol_timeout" s; then doDomeCommand runs it: "ptz", "preset",
    // "text", "focus", "iris", "menu", "onoff", "pattern" or a special command on the serial dome,
    // false without a dome or with too few parameters. updatePatrol: one patrol step after each frame.
    virtual bool handleDomeCommand(dvrCommand const& command);
    virtual bool doDomeCommand(dvrCommand const& command);
    virtual bool shouldPatrol() const;
    virtual bool updatePatrol();

    // Called on the requesting thread when the viewers' needed size changed: remote and playback
    // cameras fetch pictures of the new size.
    virtual void neededResolutionChanged() {}

    // Capture (camera_capture.cpp). createCaptureThread: the driver's running capture thread, or none
    // (the base). initCaptureSettings applies the driver's capture settings before capture starts.
    // captureImage runs once per step on the capture thread: 0 the picture changed, 1 frames gave no
    // new picture, 2 nothing new. wakeCaptureThread: a producer handed the camera a frame.
    virtual std::unique_ptr<dvrCameraThread> createCaptureThread();
    virtual void initCaptureSettings() {}
    void deleteCaptureThread();
    bool hasCaptureThread() const { return m_captureThread != nullptr; }
    virtual int captureImage() { return 2; }
    void wakeCaptureThread();

    // Record identity and status (camera_status_text.cpp). The device and channel under which the
    // recordings are indexed (the media source id unless a backup camera says otherwise), where they
    // live (the local store by default), and the status text's nine lines.
    virtual int getRecordDeviceID() const { return getDeviceID(); }
    virtual int getRecordChannel() const { return getChannel(); }
    dvrCameraID getRecordID() const { return dvrCameraID(getRecordDeviceID(), getRecordChannel()); }
    virtual dvrRecordSource getRecordSource() const { return {}; }
    virtual dvr::UString getStatusText() const;
    // Writes "rtspurl_uuid" (base and UUID) and "rtspurl_number" (base, "camera/", site, "/", number);
    // an empty base empties both. refreshRTSPURLs asks the installed camera addresses service.
    void setRTSPURLs(dvr::UString const& base, int site, int number);
    virtual void refreshRTSPURLs();

    // Audio. createMicrophone: a new microphone of 262144 mu-law samples at 8000 per second, unless
    // the driver's cameras deliver another format; hasAudio: "audiosupport" is not 0.
    virtual std::unique_ptr<audio::Microphone> createMicrophone() const;
    virtual bool hasAudio() const;
    // Received audio (bytes, count, index of the first sample), which the microphones listen to;
    // clips for the camera's loudspeaker; changes of the speak switch; changes of the exclusive holder.
    dvr::Signal<unsigned char const*, unsigned int, audio::SampleIdx const&> m_audioSampleSignal;
    dvr::Signal<audio::AudioClip const&> m_audioClipSignal;
    dvr::Signal<> m_speakAudioSignal;
    static dvr::Signal<> s_exclusiveAudioChangeSignal;

    AnalyticsAPI& getAnalyticsAPI() { return *m_analytics; }
    AnalyticsAPI const& getAnalyticsAPI() const { return *m_analytics; }

    // The integer settings the capture thread reads for every frame (see dvrCameraFrameSettings).
    using FrameSetting = dvrCameraFrameSetting;
    int frameSetting(FrameSetting setting) const { return m_frameSettings.get(setting); }

protected:
    // Capture start: initCaptureSettings, the capture thread, the patrol restarted, the link watcher
    // linked and registered with the main loop's tick. Stop: the thread ended and deleted, both frame
    // counters 0, the picture and the motion reference emptied.
    bool startCapture() override;
    void stopCapture() override;
    void setMotion(dvrMotion const& motion) { m_motion.setMotion(motion); }
    CaptureRecord& captureRecord() { return m_record; }
    // The current decoder's four-character identifier for the status text; empty without one.
    virtual std::string getDecoderIdentifier() const;

private:
    void declareSettings();
    // "disabled" holds a capture-stop request and the broken reason "Manually disabled";
    // "receiving_images" going to 0 with "erroronvideoloss" raises the video-lost error, back to 1
    // resolves it; "privacymaskcount" warns; the legacy "group" fills a legacy access group.
    void applyStateCommand(dvrCommand const& command);
    void followDisabledSetting();
    void followImageArrival(bool receiving);
    // The legacy sensitivities, dome address, camera number, plate recognition and button rules; the
    // areas' texts, the UUID and dome preset names; the rule a camera button gets.
    void applyIntegerCommand(dvrCommand const& command, int value);
    void applyTextCommand(dvrCommand const& command);
    void createButtonRule(int button);

    dvrDevice* const m_device;
    std::atomic<int> m_channel = -1;
    mutable std::mutex m_lock; // guards m_record and m_lastCaptureTime
    CaptureRecord m_record;
    dvrTime m_lastCaptureTime;
    std::atomic<bool> m_passive = false;
    mutable std::mutex m_userRecordLock; // held while "user_recording" is written
    dvrTime m_userRecordEnd;             // unset while no user recording runs
    dvrCamStatus m_status;
    dvrImage m_image; // the current picture; the handle guards itself

    dvrCameraMotion m_motion{*this};
    dvrCameraPtz m_ptz{*this};
    dvrCameraAudio m_audio{*this};
    std::mutex m_captureThreadLock; // guards m_captureThread against wakeCaptureThread
    std::unique_ptr<dvrCameraThread> m_captureThread;
    std::unique_ptr<dvrNetworkStateChecker> m_linkWatcher;
    dvrCameraViewers m_viewers{*this};

    // Held while the "disabled" handles are taken, which may stop capture and wait for the capture
    // thread (which never takes it); the handles are dropped after it is released.
    std::mutex m_disabledLock;
    dvr::RequestHandle m_disabledStopRequest;   // guarded by m_disabledLock
    dvr::RequestHandle m_disabledBrokenRequest; // guarded by m_disabledLock
    std::atomic<bool> m_receivingImages = false; // the last "receiving_images" seen

    std::unique_ptr<AnalyticsAPI> const m_analytics = std::make_unique<AnalyticsAPI>();
    dvrCameraFrameSettings const m_frameSettings{*getSettingSet()};
};
