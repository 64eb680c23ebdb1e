// The answers of the ONVIF media service.
#include "onvifdevice/onvif_media_answers.h"

#include "onvif/envelope/onvif_envelope.h"
#include "onvif/envelope/onvif_fault.h"
#include "onvif/media/onvif_get_profile.h"
#include "onvif/media/onvif_get_stream_uri.h"
#include "onvif/media/onvif_get_video_encoder_configuration.h"
#include "onvif/media/onvif_get_video_source_configuration.h"
#include "onvif/media/onvif_get_video_sources.h"
#include "onvif/media/onvif_media_service_capabilities.h"
#include "onvifdevice/onvif_addresses.h"
#include "onvifdevice/onvif_answer_envelope.h"
#include "onvifdevice/onvif_ptz_answers.h"
#include "onvifdevice/onvif_recorder.h"

namespace dvr {

// Builds the media service's answers from the facts the recorder gives about its cameras. The
// camera's name is the token of its video source, both configurations and its profile, so a client
// can use what one answer gives in the next request. response picks the operation; the make
// functions turn facts into ONVIF structures, and streamUri and snapshotUri form addresses. Lists
// hold only cameras that are enabled, visible and not linked, whereas a request by token requires
// only visibility. Nothing is stored between requests, and null means refusal.
bool onvifListed(ONVIFCameraFacts const& camera)
{
    return camera.enabled && camera.visible && !camera.linked;
}

ONVIFVideoSourceConfiguration ONVIFMediaAnswers::makeVideoSourceConfiguration(ONVIFCameraFacts const& camera)
{
    ONVIFVideoSourceConfiguration configuration;
    configuration.tokenA = camera.name;
    configuration.name = camera.label;
    configuration.useCount = 0;
    // Must equal the token that GetVideoSources gives for this camera, or clients could not
    // connect the configuration with its source.
    configuration.sourceToken = camera.name;
    // The bounds cover the whole picture from its corner: a camera of 1920 by 1080 gives 0, 0,
    // 1920, 1080.
    configuration.bounds.xA = 0;
    configuration.bounds.yA = 0;
    configuration.bounds.widthA = camera.width;
    configuration.bounds.heightA = camera.height;
    return configuration;
}

ONVIFVideoEncoderConfiguration ONVIFMediaAnswers::makeVideoEncoderConfiguration(ONVIFCameraFacts const& camera)
{
    ONVIFVideoEncoderConfiguration configuration;
    configuration.tokenA = camera.name;
    configuration.name = camera.label;
    configuration.useCount = 0;
    // Encoding and quality are the same for every camera; only the names and the resolution come
    // from its facts.
    configuration.encoding = ONVIFVideoEncoderConfiguration::MPEG4;
    configuration.resolution.width = camera.width;
    configuration.resolution.height = camera.height;
    configuration.quality = 100;
    return configuration;
}

ONVIFProfile ONVIFMediaAnswers::makeProfile(ONVIFCameraFacts const& camera)
{
    ONVIFProfile profile;
    profile.tokenA = camera.name;
    // Tells clients that the profile cannot be deleted, in keeping with the refusal of
    // CreateProfile.
    profile.fixedA = true;
    profile.name = camera.label;
    // The same builders answer the single configuration requests, so a configuration inside a
    // profile cannot differ from the one fetched by its token.
    profile.videoSourceConfiguration = makeVideoSourceConfiguration(camera);
    profile.videoEncoderConfiguration = makeVideoEncoderConfiguration(camera);
    // Left unset for a camera without a dome, which is how a client learns that the profile offers
    // no pan, tilt or zoom.
    if (camera.hasDome)
        profile.ptzConfiguration = ONVIFPTZAnswers::makePTZConfiguration(camera);
    return profile;
}

std::unique_ptr<ONVIFEnvelope> ONVIFMediaAnswers::response(ONVIFEnvelope const& request)
{
    // The camera a token names, when the caller may see it.
    auto seen = [this](UString const& token) -> std::optional<ONVIFCameraFacts> {
        // Unknown and invisible cameras both come back empty, so the callers below refuse them
        // alike. Enabled and linked are not tested: a camera missing from the lists can still be
        // asked for by its token.
        std::optional<ONVIFCameraFacts> camera = m_recorder.camera(token);
        if (!camera || !camera->visible)
            return std::nullopt;
        return camera;
    };
    switch (request.operation()) {
    case ONVIFEnvelope::GetMediaServiceCapabilities: {
        auto answer = onvifAnswerTo(request);
        if (auto* body = onvifBodyOf<GetMediaServiceCapabilitiesResponseBody>(*answer)) {
            // These are constant; whether the web or RTSP server runs is checked only when an
            // address is requested.
            body->capabilities.snapshotUri = true;
            body->capabilities.streamingCapabilities.rtpRtspTcp = true;
        }
        return answer;
    }
    case ONVIFEnvelope::GetStreamUri:
        return streamUri(request);
    case ONVIFEnvelope::GetSnapshotUri:
        return snapshotUri(request);
    case ONVIFEnvelope::GetVideoSources: {
        auto answer = onvifAnswerTo(request);
        auto* body = onvifBodyOf<GetVideoSourcesResponseBody>(*answer);
        // With no camera to list the answer is still sent, only without entries; it does not turn
        // into a refusal.
        for (ONVIFCameraFacts const& camera : m_recorder.cameras()) {
            if (body == nullptr || !onvifListed(camera))
                continue;
            ONVIFVideoSources source;
            source.tokenA = camera.name;
            // The same nominal rate for every camera, not a measured one.
            source.framerate = 25;
            source.resolution.width = camera.width;
            source.resolution.height = camera.height;
            body->videoSources.push_back(source);
        }
        return answer;
    }
    case ONVIFEnvelope::GetVideoSourceConfiguration: {
        auto const* asked = onvifBodyOf<GetVideoSourceConfigurationBody>(request);
        // A request without the expected body is looked up with an empty token, so it takes the
        // same path as a wrong token.
        std::optional<ONVIFCameraFacts> const camera = seen(asked ? asked->configurationToken : UString());
        if (!camera)
            return nullptr;
        auto answer = onvifAnswerTo(request);
        if (auto* body = onvifBodyOf<GetVideoSourceConfigurationResponseBody>(*answer))
            body->configuration = makeVideoSourceConfiguration(*camera);
        return answer;
    }
    case ONVIFEnvelope::GetVideoEncoderConfiguration: {
        auto const* asked = onvifBodyOf<GetVideoEncoderConfigurationBody>(request);
        // The configuration token is the camera's name, so the camera lookup serves here
        // unchanged.
        std::optional<ONVIFCameraFacts> const camera = seen(asked ? asked->configurationToken : UString());
        if (!camera)
            return nullptr;
        auto answer = onvifAnswerTo(request);
        if (auto* body = onvifBodyOf<GetVideoEncoderConfigurationResponseBody>(*answer))
            body->configuration = makeVideoEncoderConfiguration(*camera);
        return answer;
    }
    case ONVIFEnvelope::GetProfile: {
        auto const* asked = onvifBodyOf<GetProfileBody>(request);
        std::optional<ONVIFCameraFacts> const camera = seen(asked ? asked->profileToken : UString());
        if (!camera)
            return nullptr;
        auto answer = onvifAnswerTo(request);
        // The profile is built anew from the current facts for each request, so a changed label or
        // resolution shows at once.
        if (auto* body = onvifBodyOf<GetProfileResponseBody>(*answer))
            body->profile = makeProfile(*camera);
        return answer;
    }
    case ONVIFEnvelope::GetProfiles: {
        auto answer = onvifAnswerTo(request);
        auto* body = onvifBodyOf<GetProfilesResponseBody>(*answer);
        for (ONVIFCameraFacts const& camera : m_recorder.cameras()) {
            // The same filter as for the video sources, so both lists name the same cameras while
            // the recorder's facts stay unchanged.
            if (body != nullptr && onvifListed(camera))
                body->profiles.push_back(makeProfile(camera));
        }
        return answer;
    }
    default:
        // CreateProfile among them: the profiles are fixed.
        return nullptr;
    }
}

std::unique_ptr<ONVIFEnvelope> ONVIFMediaAnswers::streamUri(ONVIFEnvelope const& request)
{
    auto const* asked = onvifBodyOf<GetStreamUriBody>(request);
    // Asks the recorder directly instead of using the lambda in response, because the two failures
    // differ here: an unknown token gets the NoProfile fault, an invisible camera gets null.
    std::optional<ONVIFCameraFacts> const camera = m_recorder.camera(asked ? asked->profileToken : UString());
    if (!camera)
        return std::make_unique<ONVIFEnvelope>(std::make_unique<ONVIFFault>(ONVIFSpecificSubcode::NoProfile));
    if (!camera->visible)
        return nullptr;
    // One copy of the info supplies both the server flag and the port, so the two belong together.
    ONVIFRecorderInfo const info = m_recorder.info();
    if (!info.rtspServer)
        return nullptr;
    auto answer = onvifAnswerTo(request);
    // The address is made from the camera's name, which is its token, not from the label shown to
    // users.
    if (auto* body = onvifBodyOf<GetStreamUriResponseBody>(*answer))
        body->mediaUri.uri = onvifStreamAddress(m_ownAddress, info.rtspPort, camera->name);
    return answer;
}

std::unique_ptr<ONVIFEnvelope> ONVIFMediaAnswers::snapshotUri(ONVIFEnvelope const& request)
{
    auto const* asked = onvifBodyOf<GetSnapshotUriBody>(request);
    std::optional<ONVIFCameraFacts> const camera = m_recorder.camera(asked ? asked->profileToken : UString());
    // Unlike streamUri, an unknown token gets no fault here; it is refused like an invisible
    // camera.
    if (!camera || !camera->visible)
        return nullptr;
    ONVIFRecorderInfo const info = m_recorder.info();
    // Snapshots are fetched from the web server, so this answer depends on that server and not on
    // the RTSP one.
    if (!info.httpServer)
        return nullptr;
    auto answer = onvifAnswerTo(request);
    if (auto* body = onvifBodyOf<GetSnapshotUriResponseBody>(*answer))
        body->mediaUri.uri = onvifSnapshotAddress(m_ownAddress, info.httpPort, camera->name);
    return answer;
}

} // namespace dvr
