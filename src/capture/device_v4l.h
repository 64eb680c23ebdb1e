// dvrDevice_v4l: a Video4Linux capture device whose one capture stream feeds the cameras of its
// inputs.
#pragma once

#include "devices/analog_video_capturing_device.h"
#include "image/image.h"
#include "runtime/request_handler.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

class dvrCamera;
class dvrCamera_v4l;

// The device of type "v4l": opens "/dev/video<N>", N the lowest number no other such device holds
// (0 to 31, in the order the devices are made), sets it up for PAL interlaced YUYV pictures of
// "chanresolution" (704 x 576 or 352 x 288) with four mapped buffers, and streams while one of its up
// to four cameras captures. The card switches between its inputs itself and tells the input of each
// frame: one capture thread reads every frame, gives it to the camera attached to that input and
// runs that camera's per-frame processing; the number of attached cameras picks the card's switching
// sequence. The card's picture controls are set for its cameras. The recording watchdog ("recordwd",
// "recordwddelay" minutes) restarts capturing when no camera saw motion for longer.
//
// A node that cannot be set up (no capture or streaming capability, a standard, input or buffer
// request refused, fewer than two buffers, a buffer that cannot be mapped) is logged, closed, and the
// device does not capture; the daemon goes on.
//
// Threads: initialisation, start, stop and refresh on the thread of the capture decision and the main
// loop; the capture thread reads frames and processes them; cameras attach and detach from the
// threads that start and stop them, and set picture controls from the console's thread. The device
// lock of the number guards the node and its buffers; the channel lock the camera table.
class dvrDevice_v4l : public dvr::AnalogVideoCapturingDevice {
public:
    static constexpr int maxDevices = 32;
    static constexpr int noNumber = maxDevices;
    static constexpr unsigned bufferCount = 4;

    // One input's picture levels and signal: levels 128, a signal.
    struct dvrChannelSettings {
        std::int32_t brightness = 128;
        std::int32_t contrast = 128;
        std::int32_t color = 128;
        bool signal = true;
        bool operator==(dvrChannelSettings const& other) const
        {
            return brightness == other.brightness && contrast == other.contrast && color == other.color;
        }
        bool operator!=(dvrChannelSettings const& other) const { return !(*this == other); }
    };

    dvrDevice_v4l();
    ~dvrDevice_v4l() override;

    dvr::UString getType() const override;
    int numCameraInputs() const override { return 4; }
    int getInputSignalStatus(int channel) const override;
    unsigned setCameraFrames(unsigned channel, unsigned frames) override;
    void refresh() override;
    void setLastMotion(long time) { m_lastMotion.store(static_cast<std::int32_t>(time)); }

    // The camera table: a camera per input; the count picks the card's switching sequence.
    bool attachCamera(int channel, dvrCamera_v4l* camera);
    bool detachCamera(dvrCamera_v4l* camera);
    bool splitChannel();
    dvrCamera* getHandlingCamera(int channel) const;

    // The next frame (waiting at most a moment for the card), its input in channel; an empty picture
    // when none came, the frame was empty or no camera handles its input.
    dvrImage readImage(int* channel, unsigned width, unsigned height, dvr::PixelFormat format);

    // The card's picture controls (for all inputs: the channel is not used); false when the node is
    // closed or the card refuses.
    bool setBrightness(unsigned channel, unsigned value);
    bool setContrast(unsigned channel, unsigned value);
    bool setColor(unsigned channel, unsigned value);
    bool setHue(unsigned channel, unsigned value);
    bool setWhiteness(unsigned channel, unsigned value);

    // The lowest free device number, or noNumber; marks the own number taken or free.
    int findAvailableDevice() const;
    bool toggleAvailable(bool available);
    int deviceNumber() const { return m_deviceNumber; }

protected:
    bool doInit() override;
    bool startCapture() override;
    void stopCapture() override;

private:
    struct MappedBuffer {
        void* start = nullptr;
        std::uint32_t length = 0;
    };

    // Set-up steps; each false after logging why.
    bool setUp(char const* path);
    bool initMmap();
    bool startCapturing();
    void releaseNode();
    void captureLoop(unsigned resolution);
    bool setControl(std::uint32_t id, unsigned value);
    std::recursive_mutex& deviceLock() const;

    std::array<std::uint32_t, 256> m_frames{};
    std::atomic<std::int32_t> m_lastMotion;
    std::array<dvrChannelSettings, 64> m_channelSettings{};
    int m_fd = -1;       // guarded by the device lock
    bool m_open = false; // guarded by the device lock
    int m_deviceNumber = noNumber;
    std::vector<MappedBuffer> m_buffers; // guarded by the device lock

    mutable std::mutex m_channelLock;
    std::condition_variable m_processed;
    std::map<int, dvrCamera_v4l*> m_channels; // guarded by m_channelLock; not owned
    dvrCamera* m_processing = nullptr;        // guarded by m_channelLock: the camera the thread serves

    std::vector<dvr::RequestHandle> m_heldStops;
    std::thread m_thread;
    std::atomic<bool> m_stopThread{false};
    std::atomic<std::thread::id> m_threadId;
};
