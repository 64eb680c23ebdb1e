// dvrCameraPtz: a camera's serial PTZ dome and the patrol that walks it through a preset list.
#pragma once

#include "runtime/signal.h"
#include "text/ustring.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class dvrCamera;
class dvrCommand;
class dvrDome;

// The PTZ state of one camera, owned by it (dvrCamera's dome and patrol methods forward here; drivers
// that steer PTZ over their own protocol override the camera's doDomeCommand instead). The dome is
// made on first use from "domecom", "domeaddr" and "dometype" and replaced when the port or type
// changes; one recursive lock serialises the dome and every command on it, on whatever thread sends
// it. The patrol runs on the capture thread; its two fields are written whole and read anywhere.
class dvrCameraPtz {
public:
    // Raised by drivers that steer PTZ over the network for each "ptz" move: pan, tilt, zoom and the
    // three speed settings divided by 10. The serial path does not raise it.
    using MoveSignal = dvr::Signal<int, int, int, float, float, float>;

    explicit dvrCameraPtz(dvrCamera& camera);
    ~dvrCameraPtz();
    dvrCameraPtz(dvrCameraPtz const&) = delete;
    dvrCameraPtz& operator=(dvrCameraPtz const&) = delete;

    // True while "dometype" is not "--none--".
    bool ptzEnabled() const;
    // Replaces the dome by a new one of the type on the port at the address (dvrDome::create, which
    // may give none) and answers 1; -1, nothing changed, when port or type is empty.
    int setDome(dvr::UString const& port, int address, dvr::UString const& type);
    // Drops the dome under its lock (the camera's destruction).
    void releaseDome();
    // A "set" of "domecom" or "dometype": makes the dome anew and keeps "ptz_enabled" and
    // "serial_ptz_enabled" up to date through the setting commands. Other lines do nothing.
    void applyDomeSetting(dvrCommand const& command);

    // Runs one command on the serial dome under the dome lock (see dvrCamera::doDomeCommand).
    bool runSerialCommand(dvrCommand const& command);

    // Holds the patrol for "ptz_patrol_timeout" seconds, so it stays where a user put the camera.
    void holdForUser();
    // The first move comes at the earliest 10 s from now, from the list's first pair (capture start).
    void restart();
    // Whether the patrol is on and its rule ("ptz_patrol_rule": empty or naming no rule lets it run)
    // holds now.
    bool shouldPatrol() const;
    // One patrol step (see dvrCamera::updatePatrol).
    bool step();
    // Seconds since 1970 of the replaceable clock (dvrTime::now): the patrol moves at the earliest at
    // holdUntil; position is the index of the pair visited last.
    std::int32_t position() const { return m_position.load(); }
    std::int32_t holdUntil() const { return m_holdUntil.load(); }

    MoveSignal& moveSignal() { return m_moveSignal; }

private:
    // The dome, made from the settings when there is none yet; may be none. Under the dome lock.
    dvrDome* getDome();

    dvrCamera& m_camera;
    std::recursive_mutex m_domeLock; // guards m_dome and every command on it
    std::unique_ptr<dvrDome> m_dome;
    std::atomic<std::int32_t> m_position = 0;
    std::atomic<std::int32_t> m_holdUntil = 0;
    MoveSignal m_moveSignal;
};
