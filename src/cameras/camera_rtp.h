// dvrCamera_RTP: the base of every network camera that receives its video (and optionally audio) as
// RTP over an RTSP session, with its receive list and its optional secondary-stream camera.
#pragma once

#include "devices/camera_compressed_recorder.h"
#include "devices/compressed_frame.h"
#include "devices/device.h"
#include "network/rtsp_reader.h"
#include "runtime/buffer_recycler.h"
#include "runtime/shared_object.h"

#include <wx/string.h>

#include <list>
#include <memory>
#include <mutex>
#include <optional>

class dvrRTPThread;

// The receive list between a camera's RTP receive thread (which appends finished frames) and its
// capture thread (which takes them, oldest first). Every frame's payload lives in a block of the
// frame buffers' recycler (dvrCompressedFrameBuffer::recycler), followed by 64 zero bytes, so that
// the frame ring takes the block over instead of copying the payload; the record owns its block
// until it is returned or handed to the ring. Any thread, under the list's mutex.
class dvrRecycler {
public:
    struct Record {
        dvrCompressedFrame frame;
        void* buffer = nullptr;
        unsigned length = 0; // bytes of the block: payload and padding
    };

    dvrRecycler() = default;
    // Returns the block of every listed record.
    virtual ~dvrRecycler();
    dvrRecycler(dvrRecycler const&) = delete;
    dvrRecycler& operator=(dvrRecycler const&) = delete;

    static dvrBufferRecycler& recycler() { return dvrCompressedFrameBuffer::recycler(); }
    // Appends a record under the mutex.
    void appendReceived(Record const& record);
    // Returns every listed block and empties the list (nothing is left to pass over).
    void clearReceived();
    std::size_t receivedCount() const;

protected:
    mutable std::mutex m_receiveLock;
    std::list<Record> m_received; // guarded by m_receiveLock, oldest first
    // How many records at the front of m_received the capture step passes over without decoding;
    // guarded by m_receiveLock.
    std::size_t m_passOver = 0;
};

// A network camera that is its own device and receives its stream through one RTP receive thread
// (dvrRTPThread), which fills the receive list; its capture thread runs one capture step per frame
// handed over (and at least once a second). Derived cameras answer the hooks that describe the
// stream. With "enable_2nd_stream" on, a second camera object of the same type receives the second
// stream and supplies the live picture.
//
// Threads: startCapture and stopCapture run on the thread that drives capture (the capturing-device
// layer's lock is held); captureImage runs on the capture thread; the receive thread calls the hooks,
// reads the settings and appends to the receive list. The secondary camera's handle is guarded by its
// own mutex. Times in ms of the replaceable clock.
class dvrCamera_RTP : public dvrDevice, public dvrCamera_compressed_recorder, public dvrRecycler {
public:
    // The camera's own constructor names dvrObject(core) (virtual base).
    explicit dvrCamera_RTP(dvrCore* core);
    ~dvrCamera_RTP() override;

    // Hooks of the stream, asked by the receive thread at each session opening with itself as abort
    // checker: an implementation that waits must poll it.
    virtual wxString doGetRTSPURI(dvrAbortChecker* checker) = 0;
    virtual wxString getRTSPSetupURIOverride(dvrAbortChecker* checker) = 0;
    virtual RTSPTransportType getTransport(dvrAbortChecker* checker) = 0;
    virtual wxString getURITemplate(dvrAbortChecker* checker) = 0;
    // Called before every session opening; nothing here.
    virtual void prepareConnection(dvrAbortChecker*) {}

    // doGetRTSPURI through validateRTSPURI.
    std::optional<wxString> getRTSPURI(dvrAbortChecker* checker);
    // The text when it is an "rtsp://" URI whose host part is a name, an IPv4 address or a bracketed
    // IPv6 address; nothing otherwise.
    static std::optional<wxString> validateRTSPURI(wxString const& text);

    // One capture step: takes the oldest received frame, paces it by its RTP time when
    // "use_rtp_timestamps" is on, and hands it to the frame ring, then runs the recorder's capture step
    // (decoding and motion detection as far as they are wanted). When the oldest frame is more than 1 s
    // late, the frames before the newest late keyframe are passed over by decoding: each still joins
    // the ring, one per step, and is recorded as the camera decides, but is not decoded. 2 when nothing was received or the recorder step took nothing; otherwise the
    // camera is marked as receiving and the recorder step's answer is returned (0 new picture, 1
    // frames without one).
    int captureImage() override;
    // The live picture: the secondary camera's when "streamtoview" (inverted by "swapstreams") asks
    // for it, else this camera's.
    dvrImage getImage() const override;
    // True while the receive thread holds an RTSP session.
    bool isRTSPOpen() const;

    // The challenge every RTSP session of this camera starts from and leaves behind.
    wxString* authChallenge() { return &m_authChallenge; }
    // Whether startCapture may open a stream.
    void setConnectionAllowed(bool allowed) { m_connectionAllowed = allowed; }
    bool connectionAllowed() const { return m_connectionAllowed; }
    dvrSharedObject<dvrCamera_RTP> secondaryCamera() const;

    void handleCommand(dvrCommand const& command) override;
    using dvrCamera_compressed_recorder::receiveNotify;
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data) override;

    // The external wake-up capture thread.
    std::unique_ptr<dvrCameraThread> createCaptureThread() override;

protected:
    // Nothing when the connection is not allowed or the core cannot start; otherwise the receive
    // thread starts and, with "enable_2nd_stream" on, the secondary camera.
    bool startCapture() override;
    // The secondary camera, the receive thread (its session closed), the core's stop, then the
    // receive list is emptied.
    void stopCapture() override;

private:
    void declareRTPSettings();
    bool startSecondaryCamera();
    // Asks for a capture stop and releases it at once, so capture restarts with the new settings.
    void restartCapture();

    std::unique_ptr<dvrRTPThread> m_receiveThread;
    mutable std::mutex m_secondaryLock;
    dvrSharedObject<dvrCamera_RTP> m_secondary; // guarded by m_secondaryLock
    wxString m_authChallenge;
    std::atomic<bool> m_connectionAllowed = true;
    // "use_rtp_timestamps", which every frame asks.
    dvrSettingCache m_frameSettings{*getSettingSet(), {{"use_rtp_timestamps", 0}}};
};
