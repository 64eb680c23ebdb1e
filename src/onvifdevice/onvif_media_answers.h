// dvr::ONVIFMediaAnswers: the answers of the ONVIF media service: one fixed profile, video source and
// pair of configurations per camera, the stream address on the recorder's RTSP server and the
// snapshot address on its web server.
#pragma once

#include "text/ustring.h"

#include <memory>

class ONVIFEnvelope;
class ONVIFProfile;
class ONVIFVideoEncoderConfiguration;
class ONVIFVideoSourceConfiguration;

namespace dvr {

class ONVIFRecorder;
struct ONVIFCameraFacts;

// Whether a camera is listed by the answers that list cameras: enabled, visible to the calling
// login, and not a camera of a linked recorder whose serial number is known.
bool onvifListed(ONVIFCameraFacts const& camera);

// Keeps no state; any thread, several at once. Every camera's token is its object name, so that any
// token handed out leads back to the camera.
class ONVIFMediaAnswers {
public:
    ONVIFMediaAnswers(ONVIFRecorder& recorder, UString ownAddress)
        : m_recorder(recorder), m_ownAddress(std::move(ownAddress))
    {
    }

    // A new answer envelope; a NoProfile fault for a GetStreamUri whose token names no camera; null
    // for CreateProfile, a token that names no camera or one the caller may not see, a missing server,
    // and operations of other services.
    std::unique_ptr<ONVIFEnvelope> response(ONVIFEnvelope const& request);

    static ONVIFVideoSourceConfiguration makeVideoSourceConfiguration(ONVIFCameraFacts const& camera);
    static ONVIFVideoEncoderConfiguration makeVideoEncoderConfiguration(ONVIFCameraFacts const& camera);
    static ONVIFProfile makeProfile(ONVIFCameraFacts const& camera);

private:
    std::unique_ptr<ONVIFEnvelope> streamUri(ONVIFEnvelope const& request);
    std::unique_ptr<ONVIFEnvelope> snapshotUri(ONVIFEnvelope const& request);

    ONVIFRecorder& m_recorder;
    UString const m_ownAddress;
};

} // namespace dvr
