// dvr::RuleServices: what the rules engine asks of the core above it: run and check console lines,
// and read the running system for the conditions.
#pragma once

#include "rules/event.h"
#include "runtime/service.h"
#include "text/ustring.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace dvr {

// Implemented by the core (core/rule_probes.h) and installed by start-up; tests install a fake. The
// rules call it on the thread that evaluates or edits a rule, without holding a lock of their own.
// Answers about things that do not exist are false, none or empty; nothing is logged.
class RuleServices {
public:
    static constexpr char serviceName[] = "rule services of the core";
    static constexpr ServiceAbsence absence = ServiceAbsence::Fails;
    // Runs nothing, permits nothing and finds nothing.
    static RuleServices& standIn();

    // Runs one console line at once on the calling thread under the rights of the login kept with
    // it (an answer of storingLogin; empty: the system). The line is checked by mayRunLine under that
    // login at this moment, and runs only when it passes; a login that no longer exists or that may
    // not run the line now runs nothing, with one log line and a system error. Whether it ran.
    virtual bool runLineAs(UString const& login, UString const& line) = 0;
    // Whether the calling thread's login would pass the console's rights checks of the line's verb
    // (an unknown verb passes: it runs nothing). The one check of action lines, when they are stored
    // and again when they run.
    virtual bool mayRunLine(UString const& line) = 0;
    // The login to keep with action lines the calling thread stores now: empty for the system (its
    // flag, or god mode with nobody logged in), the object name of the logged-in user otherwise. None
    // when nobody is logged in outside god mode: such lines are not stored.
    virtual std::optional<UString> storingLogin() = 0;

    // The core's event signal, which plate readings travel on; null while there is no core.
    virtual EventSignal* eventSignal() = 0;
    // The object name (UUID) of the camera found by that name, empty when there is none.
    virtual UString cameraObjectName(UString const& name) = 0;
    // The integer value of a setting: kind "global" (object ignored), "camera", "device" or "user"
    // (object: the user's id). None when the kind is another or the object does not exist; 0 for a
    // setting the object does not have.
    virtual std::optional<int> settingI(UString const& kind, UString const& object, UString const& setting) = 0;
    // Whether that object's setting holds an integer (the value type of a "set ... int" line); the
    // kinds as for settingI.
    virtual bool isIntegerSetting(UString const& kind, UString const& object, UString const& setting) = 0;
    // The digital input of the named device (false when it is no digital I/O device).
    virtual bool digitalInput(UString const& device, int input) = 0;
    // Whether the video signal of the camera is lost; "\any:" and a device name asks for any input
    // of that capture device.
    virtual bool videoSignalLost(UString const& name) = 0;
    // Whether one cell of the 44 x 36 motion grid is set both in the camera's current motion and in
    // the area (198 packed bytes, bit i of byte j is cell 8j + i).
    virtual bool motionInArea(UString const& camera, std::array<std::uint8_t, 198> const& area) = 0;
    // Whether the software button of that object name is pressed.
    virtual bool internalButtonPressed(UString const& name) = 0;
    // The count of the software counter of that object name; none when there is no such counter.
    virtual std::optional<int> counterValue(UString const& name) = 0;
    // Whether the analytics result with that entity id text reports "detected".
    virtual bool analyticsDetected(UString const& entityId) = 0;
    // For "Connection lost": the watched items in order, true for each one lost; word is
    // "anycamera", "anyclient", a recorder connection's or a camera's name. None when the word
    // names nothing.
    virtual std::optional<std::vector<bool>> connectionsLost(UString const& word) = 0;
    // Whether an unresolved recording error of this recorder exists.
    virtual bool recordingErrorOpen() = 0;
    // Whether a vehicle in the area holds the permit of that name past its allowed stay (now: seconds
    // since 1970).
    virtual bool vehicleOverstayed(UString const& permit, std::int64_t now) = 0;
    // Looks for a vehicle with a valid permit of the gate for the plate read (matched within the
    // tolerance of missing letters) and uses up one opening of its permit; whether one was found.
    virtual bool consumePlatePermit(UString const& gate, UString const& plate, int tolerance) = 0;
    // Whether the key with that code is down (no key-state hook: false).
    virtual bool keyPressed(int key) = 0;

    // The questions of conditions that a build may not answer yet: motion in an area
    // (motionInArea), vehicles past their stay (vehicleOverstayed), the permits of a named gate
    // (consumePlatePermit).
    enum class Probe : std::uint8_t { AreaMotion = 0, VehicleOverstay = 1, GatePermit = 2 };
    // Whether the running system answers that question; while it does not, the answer is always
    // false, and the conditions that ask it can never be true.
    virtual bool answers(Probe probe) = 0;

protected:
    ~RuleServices() = default;
};

inline RuleServices& ruleServices()
{
    return service<RuleServices>();
}

} // namespace dvr
