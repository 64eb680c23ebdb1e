// dvr::AnalogCamera: the camera of one input of an analog capture board, which encodes and records
// its own pictures.
#pragma once

#include "codecs/codec.h"
#include "devices/camera.h"
#include "image/pixel_format.h"
#include "runtime/dynamic_buffer.h"
#include "runtime/request_handler.h"
#include "tools/geometry.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace dvr {

class AnalogVideoCapturingDevice;

// A camera on an input ("channel") of a dvr::AnalogVideoCapturingDevice. Its pictures come raw from
// the board: captureImage (the driver's) makes the board's picture of the channel current, and the
// record step (queueRecord) encodes it with the camera's own encoder (MPEG-4 or MJPEG by "codec", at
// "quality") and hands it to the recording store. Settings: "framerate" (1..25 frames per second),
// the group "lb_compression" with "codec" (0 MPEG-4, 1 MJPEG) and "quality" (0..100), and from the
// driver the hidden "format" and the choice "resolution".
//
// A driver fills `formats` and `resolutions` in its initFormats and initResolutions (calling these
// first) and answers captureImage with 0 (new picture), 1 (no new picture) or 2 (nothing).
//
// Threads: settings and commands arrive on the console's thread while the capture thread (or the
// board's thread) runs queueRecord, one frame at a time; the encoder and its keyframe counters are
// guarded by the encoder lock, held for the whole encode of a frame, never while pushing to the
// store.
//
// Capture runs on a thread paced by the "framerate" setting.
class AnalogCamera : public dvrCamera {
public:
    // A resolution the board offers: the picture size and its label.
    using Resolution = std::pair<math::Size_template<int>, dvr::UString>;

    // board: the owning board, not owned; may be null (the camera then reaches no board).
    AnalogCamera(dvrCore* core, dvrDevice* board);
    ~AnalogCamera() override;

    // Reserves the input on the board; false, nothing changed, without a board or when the board
    // refuses it (no such input, or taken). An input held before is not released.
    bool selectChannel(int channel) override;
    // The board's signal status of the channel; 0 without a board or channel.
    int getInputSignalStatus() const override;
    // The full frame rate of the board's video standard (25 PAL, 30 otherwise); 1 without a board.
    virtual int getMaxFramerate() const;

    // Format, encoder, resolution and frame rate from the settings, before each capture start.
    void initCaptureSettings() override;
    // The integer lines of "framerate", "resolution", "format", "codec", "compress" and "quality"
    // take effect first (restarting capture where the board must be set up anew), then every line
    // goes to the common camera handling.
    void handleCommand(dvrCommand const& command) override;
    // Encodes the current picture (until it is a keyframe while one is due) and pushes it to the
    // store, closing groups of pictures at keyframes. 1 when the store took the frame, 0 otherwise:
    // no encoder, an encode failure, a picture that is not valid, no store (then the "recordingconf"
    // system error, except during start-up), or a frame the store refused (its queue stayed full).
    // After a refused frame the predicted frames are not pushed until the next keyframe.
    int queueRecord() override;

    // One capture step of the driver: see the class comment.
    int captureImage() override = 0;
    // The capture thread, paced by "framerate".
    std::unique_ptr<dvrCameraThread> createCaptureThread() override;

    // Selects a resolution by index. An index the list lacks goes to the assertion handler and is
    // clamped (0 below, the last index above); without a channel it is only stored in "resolution",
    // with one it is set on the board and stored.
    virtual void setResolution(int index);
    // Declares "resolution"; drivers add one option per entry of `resolutions`.
    virtual void initResolutions();
    // Stores an offered format in "format" and uses it; any format is still passed to the board for
    // the channel, whose answer is the result (true without a board or channel).
    virtual bool setFormat(PixelFormat format);
    // Declares the hidden "format"; drivers add their formats and select one.
    virtual void initFormats();
    // Replaces the encoder by a new one of the type (UNKNOWN_CODEC: MJPG when "codec" is 1, else
    // MPG4) with "quality", "framerate" and, unless negative, the keyframe distance, and initialises
    // it for the size of the current picture (0 x 0 without one). False when no encoder could be made
    // (none is left) or it did not initialise (it stays and the next queueRecord tries again).
    virtual bool setEncoder(dvrCodec::Type type, long role, int keyframeDistance);
    // Tells the board the rate for the channel and re-initialises the encoder at the stored
    // "framerate".
    virtual void setFramerate(int framesPerSecond);

    // A keyframe is due: no encoder, none encoded yet, or the encoder's distance reached.
    bool keyframeExpected() const;
    std::map<int, Resolution> const& getResolutions() const { return resolutions; }
    PixelFormat getPixelFormat() const { return m_pixelFormat.load(); }
    int getVideoStandard() const { return m_videoStandard.load(); }
    // The encoder's type and quality; UNKNOWN_CODEC and -1 without one.
    dvrCodec::Type getEncoderType() const;
    int getEncoderQuality() const;

protected:
    // The board's video standard is copied; false without a board.
    bool doInit() override;
    // Without a board or channel, false. Otherwise the common start, then the board captures the
    // channel while the camera holds its capture request.
    bool startCapture() override;
    void stopCapture() override;

    // Filled by the driver.
    std::map<int, Resolution> resolutions;
    std::vector<PixelFormat> formats;

private:
    AnalogVideoCapturingDevice* board() const;
    // Takes a stop request and drops it at once: capture stops and starts again with the settings.
    void restartCapture();
    // Sets the encoder's quality and initialises it again when it differs; under the encoder lock.
    void changeQuality(int quality);
    // Initialises the encoder for pictures of the size and remembers the size; under the encoder
    // lock. The libavcodec encoders open only for a known size, so the encoder is initialised again
    // whenever the board's pictures change size.
    bool initEncoder(unsigned width, unsigned height);
    // Step 2 of queueRecord under the encoder lock: encodes the picture into m_encodeBuffer. False
    // when nothing was encoded; keyframe tells whether the last encode gave one.
    bool encodePicture(dvrImage const& picture, dvrTime const& start, bool& keyframe, dvrCodec::Type& type);

    std::atomic<PixelFormat> m_pixelFormat = PixelFormat::PIXFMT_NONE;
    std::atomic<int> m_videoStandard = 1;

    mutable std::recursive_mutex m_encoderMutex; // guards the encoder, the buffer and the counters
    std::unique_ptr<dvrCodec> m_encoder;
    dvrDynamicBuffer<unsigned char> m_encodeBuffer{1024};
    dvrDynamicBuffer<unsigned char> m_pushBuffer{1024}; // the frame being pushed; queueRecord's thread only
    unsigned m_encoderWidth = 0;  // the size the encoder was initialised for
    unsigned m_encoderHeight = 0;
    std::int32_t m_frameCount = 0;
    bool m_hasKeyframe = false;
    std::int32_t m_lastKeyframeIndex = 0;
    bool m_writeFailed = false; // a frame was refused since the last keyframe; queueRecord's thread only
    RequestHandle m_recordingRequest;     // held from a keyframe until its group is flushed
    RequestHandle m_deviceCaptureRequest; // held on the board while capturing
};

} // namespace dvr
