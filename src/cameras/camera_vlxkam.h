// dvrCamera_vlxkam: a camera of the own line (type key "vlxkam"): its packet stream read by a stream
// thread (vlxkam_thread), pan, tilt, zoom, focus and presets as "/SetPTZ.cgi" requests.
#pragma once

#include "cameras/camera_rtp.h"
#include "devices/camera_compressed_recorder.h"
#include "devices/device.h"

#include <cstdint>
#include <memory>
#include <mutex>

class dvrCommand;
class dvrURLThread;
class vlxkam_thread;
class wxString;

// Settings: "host", "port" (80), "user" ("admin"), "password" (the cameras' factory password, held
// scrambled like any other), "streamnum" (0 to 3) and the "Connect to the camera" button
// "reconnect", which restarts capture. The stream thread appends each picture to the received frames
// (appendFrame); the capture step takes the oldest, or skips to the newest waiting keyframe when more
// than two wait. At most maxWaitingFrames wait: past that the producer drops what lies before the
// newest keyframe, or everything (and what follows until the next keyframe) when that frees nothing,
// so a stalled capture thread holds bounded memory.
//
// Commands go to "http://<host>:<port>/SetPTZ.cgi?..." on a command thread, the login given apart
// from the URL, each under a slot (1 focus, 2 preset naming, 3 preset recall, 4 pan, tilt and stop,
// 5 zoom) where a newer request replaces one still waiting. The command thread is made by the first
// command and ended by capture stop; its handle is guarded by its own lock.
//
// Threads: startCapture and stopCapture on the thread that drives capture; captureImage on the
// capture thread; appendFrame on the stream thread; dome and console commands on the thread that
// runs them.
class dvrCamera_vlxkam : public dvrDevice, public dvrCamera_compressed_recorder, public dvrRecycler {
public:
    static constexpr std::size_t maxWaitingFrames = 64;
    // Seconds a command may take.
    static constexpr long commandTimeoutSeconds = 10;

    dvrCamera_vlxkam();
    ~dvrCamera_vlxkam() override;

    // Turns "ptz", "preset" and "focus" into requests when "dometype" is "network", else the camera
    // core's dome. False only for a preset recall or naming without the right "c_preset".
    bool doDomeCommand(dvrCommand const& command) override;
    PeripheralFactory<dvrDevice> const* getDeviceType() const override;
    int captureImage() override;
    void handleCommand(dvrCommand const& command) override;
    dvr::UString getType() const override;

    // Queues a GET of the path (from "/") on the command thread under the key.
    void sendCommand(wxString const& path, unsigned key);
    // "/SetPTZ.cgi?<name>=<value>" under the key; always true.
    bool setVlxkam_SetPTZValue(char const* name, unsigned key, int value);
    // Appends a received picture (the list takes its block), dropping older frames past the bound.
    void appendFrame(Record const& record);

protected:
    bool startCapture() override;
    void stopCapture() override;

private:
    void ptz(int pan, int tilt, int zoom);

    std::unique_ptr<vlxkam_thread> m_streamThread; // capture-driving thread only
    bool m_awaitKeyframe = false;                  // guarded by m_receiveLock
    std::mutex m_commandLock;
    std::shared_ptr<dvrURLThread> m_commandThread; // guarded by m_commandLock
};

// The base64 of "user:password", padded with "=" to 138 characters (longer results unchanged).
wxString generateVlxkamAuthString(wxString const& user, wxString const& password);

// The device creator of "vlxkam"; neither argument is consulted.
dvrDevice* createVlxkamCamera(char const* typeKey, void* userData);
