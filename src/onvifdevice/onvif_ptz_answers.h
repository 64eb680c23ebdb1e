// dvr::ONVIFPTZAnswers: the answers of the ONVIF PTZ service: one node and one configuration per
// camera with a dome, its presets, and moves, stops and preset calls handed to the camera's dome.
#pragma once

#include "text/ustring.h"

#include <cstdint>
#include <memory>
#include <optional>

class ONVIFEnvelope;
class ONVIFPTZConfiguration;
class ONVIFPTZNode;
class ONVIFPTZSpeed;

namespace dvr {

class ONVIFMoveTimeouts;
class ONVIFRecorder;
struct ONVIFCameraFacts;

// Keeps no state of its own (a move's time-out lives in the ONVIFMoveTimeouts it is given); any
// thread, several at once. Moves are continuous only: the node offers velocity spaces, so a relative
// or absolute move is refused. Every command names the camera found by the request's token by its
// own name; the request's text never becomes part of a command.
class ONVIFPTZAnswers {
public:
    // The longest time-out a continuous move may ask for: the configurations' default time-out (s).
    static constexpr std::int64_t sc_maxMoveTimeoutSeconds = 999999;

    ONVIFPTZAnswers(ONVIFRecorder& recorder, ONVIFMoveTimeouts& timeouts) : m_recorder(recorder), m_timeouts(timeouts)
    {
    }

    // A new answer envelope; a NotAuthorized fault for a move or preset call the caller has no right
    // to, an InvalidVelocity fault for a velocity that is not a finite number; null for AbsoluteMove,
    // RelativeMove, a token that names no camera or one the caller may not see, and operations of
    // other services.
    std::unique_ptr<ONVIFEnvelope> response(ONVIFEnvelope const& request);

    static ONVIFPTZNode makePTZNode(ONVIFCameraFacts const& camera);
    static ONVIFPTZConfiguration makePTZConfiguration(ONVIFCameraFacts const& camera);
    // A coordinate as a dome speed: times 100, truncated toward zero and clamped to -100 to 100; none
    // for a value that is not finite.
    static std::optional<int> domeSpeed(double coordinate);

private:
    std::unique_ptr<ONVIFEnvelope> move(ONVIFEnvelope const& request);
    std::unique_ptr<ONVIFEnvelope> stop(ONVIFEnvelope const& request);
    std::unique_ptr<ONVIFEnvelope> gotoPreset(ONVIFEnvelope const& request);
    std::unique_ptr<ONVIFEnvelope> presets(ONVIFEnvelope const& request);
    // The camera the token names when the caller may see it.
    std::optional<ONVIFCameraFacts> seenCamera(UString const& token);

    ONVIFRecorder& m_recorder;
    ONVIFMoveTimeouts& m_timeouts;
};

} // namespace dvr
