// dvr::Dome_Panasonic: the conventional Panasonic dome protocol, with the resender that repeats a
// running movement every second.
#pragma once

#include "runtime/request_handler.h"
#include "runtime/shared_object.h"
#include "runtime/task.h"
#include "serial/dome.h"

#include <mutex>
#include <string>

namespace dvr {

class SerialPort;
class Dome_Panasonic;

// Repeats the dome's running movements once per run; scheduled every 1000 ms by the dome while any
// movement is not zero. Runs on a scheduler worker. Its back pointer is cleared (under m_lock,
// waiting for a run in progress) when the dome goes.
class PanasonicPTZIFResender final : public Task {
public:
    explicit PanasonicPTZIFResender(Dome_Panasonic* dome) : Task(0), m_dome(dome) {}
    void execute() override;
    void forgetDome();

private:
    std::recursive_mutex m_lock;
    Dome_Panasonic* m_dome; // guarded by m_lock
};

// One dome: every command is two writes, 02 "RON:7" 03, then 02 "AD%02d;%s" 03 with the address
// (clamped to 0..99) and the command text. The port is not owned.
//
// Threads: the camera's calls (serialised by its dome lock) and the resender's runs; m_section guards
// the fields and every send. Lock order: the resender's lock, then m_section.
class Dome_Panasonic final : public dvrDome_impl {
public:
    static constexpr int sc_resendIntervalMs = 1000;

    explicit Dome_Panasonic(SerialPort* port);
    ~Dome_Panasonic() override;

    // Sends pan/tilt when either changed, then zoom when it changed; repeating the same values sends
    // nothing.
    void pan_tilt_zoom(int pan, int tilt, int zoom) override;
    void iris(int direction) override;
    void focus(int direction) override;
    // Presets 1 to 64; others send nothing.
    void storePreset(int preset) override;
    void gotoPreset(int preset) override;

    // Resends the movements that are not zero (the resender's run).
    void resend();
    // Whether the resender is scheduled now.
    bool resending();

private:
    void sendCommand(std::string const& text);
    void pan_tilt_or_zoom_focus(bool panTilt, int first, int second);
    void refreshResender();

    SerialPort* const m_port;
    std::recursive_mutex m_section;
    int m_focus = 0;
    int m_iris = 0;
    dvrSharedObject<PanasonicPTZIFResender> m_resender;
    RequestHandle m_schedule; // guarded by m_section
};

} // namespace dvr
