// dvrCamera_client: a camera of a remote recorder, reached through a link device.
#pragma once

#include "devices/camera_compressed.h"
#include "runtime/request_handler.h"
#include "runtime/signal.h"
#include "runtime/tls.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>

namespace audio {
class Speaker_client;
} // namespace audio

class dvrClientCameraThread;
class dvrQueuedResponseHandler;
class dvrDevice_client;

// One camera of the recorder at the other end of a link (dvrDevice_client). It never touches a video
// source: every picture comes over the link. Its hidden text setting "original" holds the camera's name
// on that recorder (the remote name) and its channel the camera's number in the remote camera list;
// the hidden integer "client" is 1. The link makes these cameras itself, so the capture record carries
// the created-by-device mark, and the whole setting set is kept out of the settings file.
//
// While capture runs the camera keeps a "getvideo <channel> multipleframes=1" request on the link
// (with the view size and quality when the link asks for recompressed video), a "getaudio" request
// while it holds the exclusive audio output, and an "observesettings camera <channel>" request while
// anyone wants the remote settings (setReceivingSettings). Their answers are handled on the camera's
// own thread (dvrClientCameraThread), which lives exactly while one of these requests does: each
// video answer's chunks are decoded into the current picture and motion grid, audio goes to the local
// audio output, settings records are applied locally. Setting changes, PTZ commands, the frame rate
// and user recordings go the other way as "console" lines.
//
// What the peer sends is checked: a chunk too small for its motion mask or of an unlikely size is not
// decoded; received settings never touch "original", "client", secret, unsaved or local settings.
//
// Threads: capture starts and stops on any thread; answers arrive on the camera's thread. The device
// mutex guards the link and the request ids and is taken before the link's request-table lock; the
// camera's thread is never joined while it is held.
class dvrCamera_client : public dvrCamera_compressed {
public:
    // link: the owning link device, not owned; may be null for a camera not yet attached (the camera
    // then asks for nothing and forwards nothing).
    dvrCamera_client(dvrCore* core, dvrDevice_client* link);
    // Ends capture and the camera's requests and thread.
    ~dvrCamera_client() override;

    dvr::UString getType() const override;
    bool belongsToAnotherRecorder() const override { return true; }

    // One answer each, on the camera's thread; the id is the request's and is not used.
    // "getvideo": chunks of a header line ("<codec> <width> <height> <size>" and CR LF) and size bytes
    // whose last 198 are the packed motion mask; "access denied" (with its NUL, or any shorter start
    // of it, the empty answer included) ends the video request. Parsing stops at a chunk cut short or
    // without a decoder; only the last decoded picture is shown, every decoded chunk counts.
    void receiveImage(unsigned char* data, unsigned length, unsigned id);
    // "getaudio": a parameter-string header with "codec", "datalen" and "samplerate", a NUL and the
    // samples; anything malformed or shorter than datalen is dropped.
    void receiveAudio(unsigned char* data, unsigned length, unsigned id);
    // "observesettings": records applied to the camera's settings without being sent back.
    void receiveSettings(unsigned char* data, unsigned length, unsigned id);

    // Adds or removes a party that wants the remote settings mirrored; the observe request stands while
    // any is left. Nothing without a link.
    void setReceivingSettings(bool on, void* receiver);

    // The device number and channel under which the remote recorder stores this camera's recordings.
    int getRecordDeviceID() const override { return m_recordDeviceID.load(); }
    int getRecordChannel() const override { return m_recordChannel.load(); }
    void setRecordDeviceID(int device) { m_recordDeviceID = device; }
    void setRecordChannel(int channel) { m_recordChannel = channel; }
    // The link's record source: the recordings are read from the remote recorder.
    dvrRecordSource getRecordSource() const override;

    // Stores the line's value locally (text "area..." lines through the camera's own handling) and,
    // unless the line came from the remote recorder, forwards it as "console set camera".
    void handleCommand(dvrCommand const& command) override;
    // Forwards the command's words 1 to 6 (up to the first empty one) as "console dome"; always true.
    bool doDomeCommand(dvrCommand const& command) override;
    // Stores "framerate" and forwards it.
    void setFramerate(int fps);
    void startUserRecord(int seconds) override;
    void stopUserRecord() override;
    // True while the mirrored "user_recording" reads 1.
    bool isUserRecording() override;
    // Every frame is decoded: the motion grid comes with each of them.
    int skipPFrames() const override { return 0; }
    // The addresses are those of the remote recorder.
    void refreshRTSPURLs() override {}
    // No capture thread: the pictures come from the link.
    std::unique_ptr<dvrCameraThread> createCaptureThread() override;
    int captureImage() override { return 0; }
    // A new view size asks for the stream again when the link recompresses; no viewer left empties the
    // picture and drops the decoder.
    void neededResolutionChanged() override;

    void pause() { m_paused = true; }
    void resume() { m_paused = false; }
    bool isPaused() const { return m_paused.load(); }

    // The link's end notice: the camera goes on without a link.
    using dvrCamera_compressed::receiveNotify;
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag) override;

    // The video request's id on the link (0 before the first); for diagnostics and tests.
    std::uint32_t getVideoRequestId() const;

    // Sends the text, the length of the base64 text of the bytes and that text as one line over the
    // link (the camera's loudspeaker clips); false, nothing sent, without a link or when the link
    // does not take the line.
    bool sendBinaryToLink(dvr::UString const& text, unsigned char const* bytes, unsigned count);

    // Per thread: whether changes made on this thread are forwarded; true until changed.
    static dvr::TLS<bool> s_redirect;
    // Per thread: true while received settings are applied.
    static dvr::TLS<bool> s_receivingSettings;

protected:
    // The compressed camera's initialisation; once it succeeds, a camera held by a shared handle gets
    // its loudspeaker, which sends the clips played to it to the remote recorder.
    bool doInit() override;
    bool startCapture() override;
    void stopCapture() override;

private:
    // Makes the request text anew unless the running request has it; answers the request's id (0 when
    // the link carries no requests). Under m_deviceMutex.
    std::uint32_t keepRequest(std::uint32_t id, dvr::UString const& text, std::int32_t interval,
                              dvr::RequestHandle& handle,
                              dvrSharedObject<dvrQueuedResponseHandler> (dvrClientCameraThread::*handler)() const);
    // Sends a line under the device mutex while a link exists.
    void send(dvr::UString const& line);
    // Stops and restarts capture, keeping the thread through the gap.
    void restartCapture();
    void onThreadRequestsUpdated();
    void onExclusiveAudioChange();
    // Applies one received settings record.
    void applyReceivedSetting(dvr::UString const& name, dvr::UString const& type, dvr::UString const& value);
    dvr::UString remoteName() const;

    mutable std::mutex m_deviceMutex; // guards the link and the request fields below
    dvrDevice_client* m_device;       // cleared when the link announces its end
    std::uint32_t m_videoRequestId = 0;
    std::uint32_t m_audioRequestId = 0;
    std::uint32_t m_settingsRequestId = 0;
    bool m_audioRequested = false;
    std::set<void*> m_settingsReceivers;
    dvr::RequestHandle m_videoHandle;
    dvr::RequestHandle m_audioHandle;
    dvr::RequestHandle m_settingsHandle;

    std::atomic<bool> m_paused = false;
    std::atomic<int> m_recordDeviceID = 0;
    std::atomic<int> m_recordChannel = 0;

    // Each live request is one reason to keep the thread; declared before the thread so it goes after.
    dvr::RequestHandler<dvr::DummyRequestParameter> m_threadRequests;
    std::mutex m_threadLock; // guards m_thread
    std::unique_ptr<dvrClientCameraThread> m_thread;
    dvr::MemberSlot<dvrCamera_client> m_threadRequestsSlot{this, &dvrCamera_client::onThreadRequestsUpdated};
    dvr::MemberSlot<dvrCamera_client> m_exclusiveAudioSlot{this, &dvrCamera_client::onExclusiveAudioChange};
    // Made by the first successful doInit; goes first of the members. A clip in flight holds a handle
    // of the camera, so none is being spoken once the camera's destruction has begun.
    std::unique_ptr<audio::Speaker_client> m_speaker;
};

// The camera creator of the link device type: a new client camera of the device, owned by the caller.
// A device that is no link gives a camera without a link (and an assertion report).
dvrCamera* createClientCamera(dvrDevice* device);
