// dvr::PlateRecognition: what a camera's frame processing asks of licence-plate recognition, which
// lies above this area.
#pragma once

#include "runtime/service.h"

class dvrCamera;

namespace dvr {

// Implemented by plate recognition and installed by start-up; tests install a fake. Called on a
// capture thread or a scheduler worker, for one camera at a time per camera.
//
// FIXME: plate recognition is not built yet; until it is, the daemon runs without this service and
// cameras read no plates.
class PlateRecognition {
public:
    static constexpr char serviceName[] = "plate recognition";
    static constexpr ServiceAbsence absence = ServiceAbsence::Allowed;
    // Reads nothing and posts nothing.
    static PlateRecognition& standIn();

    // Unless skipRecognition, reads the plates in the camera's current picture with its plate
    // settings and feeds them to its plate filter; then posts the plate events that passed the
    // filter. On the calling thread.
    virtual void recognise(dvrCamera& camera, bool skipRecognition) = 0;
    // Starts plate recognition on the camera (its 640 x 480 picture request and plate data, made
    // when missing) or stops it (both dropped, the engine status emptied), as "platerec" is turned
    // on or off. On the thread that changed the setting. Does nothing here: without recognition
    // there is nothing to start.
    virtual void setUp(dvrCamera& camera, bool start);

protected:
    ~PlateRecognition() = default;
};

} // namespace dvr
