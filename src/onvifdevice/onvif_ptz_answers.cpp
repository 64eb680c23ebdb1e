// The answers of the ONVIF PTZ service.
#include "onvifdevice/onvif_ptz_answers.h"

#include "onvif/envelope/onvif_envelope.h"
#include "onvif/envelope/onvif_fault.h"
#include "onvif/ptz/onvif_ptz_configuration.h"
#include "onvif/ptz/onvif_ptz_move.h"
#include "onvif/ptz/onvif_ptz_node.h"
#include "onvif/ptz/onvif_ptz_preset.h"
#include "onvif/ptz/onvif_ptz_service_capabilities.h"
#include "onvif/ptz/onvif_ptz_status.h"
#include "onvifdevice/onvif_answer_envelope.h"
#include "onvifdevice/onvif_media_answers.h"
#include "onvifdevice/onvif_move_timeouts.h"
#include "onvifdevice/onvif_recorder.h"
#include "tools/command.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

namespace dvr {

namespace {

std::unique_ptr<ONVIFEnvelope> ptzFault(ONVIFSubcode::Subcode subcode)
{
    return std::make_unique<ONVIFEnvelope>(std::make_unique<ONVIFFault>(subcode));
}

std::unique_ptr<ONVIFEnvelope> ptzFault(ONVIFSpecificSubcode::SpecificSubcode subcode)
{
    return std::make_unique<ONVIFEnvelope>(std::make_unique<ONVIFFault>(subcode));
}

dvrCommand ptzLine(UString const& camera, int pan, int tilt, int zoom)
{
    dvrCommand command(US("dome"));
    command << camera << US("ptz") << pan << tilt << zoom;
    return command;
}

} // namespace

std::optional<int> ONVIFPTZAnswers::domeSpeed(double coordinate)
{
    if (!std::isfinite(coordinate))
        return std::nullopt;
    double const scaled = std::trunc(coordinate * 100);
    return static_cast<int>(std::clamp(scaled, -100.0, 100.0));
}

ONVIFPTZNode ONVIFPTZAnswers::makePTZNode(ONVIFCameraFacts const& camera)
{
    ONVIFPTZNode node;
    if (!camera.hasDome)
        return node;
    node.tokenA = camera.name;
    node.name = camera.label;
    node.supportedPTZSpaces.emplace_back(ONVIFPTZSpace::ContinuousZoomVelocitySpace, -1, 1, 0, 0);
    // "VISCA without pan/tilt" domes zoom only.
    if (camera.sonyDomeProtocol != 2)
        node.supportedPTZSpaces.emplace_back(ONVIFPTZSpace::ContinuousPanTiltVelocitySpace, -1, 1, -1, 1);
    node.maximumNumberOfPresets = 0;
    node.homeSupported = false;
    return node;
}

ONVIFPTZConfiguration ONVIFPTZAnswers::makePTZConfiguration(ONVIFCameraFacts const& camera)
{
    ONVIFPTZConfiguration configuration;
    configuration.tokenA = camera.name;
    configuration.name = camera.label;
    configuration.useCount = 1;
    configuration.nodeToken = camera.name;
    ONVIFPTZNode const node = makePTZNode(camera);
    auto supported = [&node](ONVIFPTZSpace::Type type) {
        return node.isSupported(type) ? type : ONVIFPTZSpace::UnknownSpace;
    };
    configuration.defaultAbsolutePanTiltPositionSpace = supported(ONVIFPTZSpace::AbsolutePanTiltPositionSpace);
    configuration.defaultRelativePanTiltTranslationSpace = supported(ONVIFPTZSpace::RelativePanTiltTranslationSpace);
    configuration.defaultContinuousPanTiltVelocitySpace = supported(ONVIFPTZSpace::ContinuousPanTiltVelocitySpace);
    configuration.defaultPanTiltSpeedSpace = supported(ONVIFPTZSpace::PanTiltSpeedSpace);
    configuration.defaultAbsoluteZoomPositionSpace = supported(ONVIFPTZSpace::AbsoluteZoomPositionSpace);
    configuration.defaultRelativeZoomTranslationSpace = supported(ONVIFPTZSpace::RelativeZoomTranslationSpace);
    configuration.defaultContinuousZoomVelocitySpace = supported(ONVIFPTZSpace::ContinuousZoomVelocitySpace);
    configuration.defaultPTZSpeed.panTiltSpace = ONVIFPTZSpace::PanTiltSpeedSpace;
    configuration.defaultPTZSpeed.panTiltX = 0.5;
    configuration.defaultPTZSpeed.panTiltY = 0.5;
    configuration.defaultPTZSpeed.zoomSpace = ONVIFPTZSpace::ZoomSpeedSpace;
    configuration.defaultPTZSpeed.zoomX = 0.5;
    configuration.defaultPTZTimeout = sc_maxMoveTimeoutSeconds;
    configuration.panTiltLimits.uri = ONVIFPTZSpace::toURI(ONVIFPTZSpace::AbsolutePanTiltPositionSpace);
    configuration.panTiltLimits.xRange = ONVIFXYRange(ONVIFXYRange::XRange, 0, 1);
    configuration.panTiltLimits.yRange = ONVIFXYRange(ONVIFXYRange::YRange, 0, 1);
    configuration.zoomLimits.uri = ONVIFPTZSpace::toURI(ONVIFPTZSpace::AbsoluteZoomPositionSpace);
    configuration.zoomLimits.xRange = ONVIFXYRange(ONVIFXYRange::XRange, 0, 1);
    return configuration;
}

std::optional<ONVIFCameraFacts> ONVIFPTZAnswers::seenCamera(UString const& token)
{
    std::optional<ONVIFCameraFacts> camera = m_recorder.camera(token);
    if (!camera || !camera->visible)
        return std::nullopt;
    return camera;
}

std::unique_ptr<ONVIFEnvelope> ONVIFPTZAnswers::response(ONVIFEnvelope const& request)
{
    switch (request.operation()) {
    case ONVIFEnvelope::GetPTZServiceCapabilities:
        return onvifAnswerTo(request);
    case ONVIFEnvelope::GetNode: {
        auto const* asked = onvifBodyOf<GetNodeBody>(request);
        std::optional<ONVIFCameraFacts> const camera = seenCamera(asked ? asked->nodeToken : UString());
        if (!camera)
            return nullptr;
        auto answer = onvifAnswerTo(request);
        if (auto* body = onvifBodyOf<GetNodeResponseBody>(*answer))
            body->ptzNode = makePTZNode(*camera);
        return answer;
    }
    case ONVIFEnvelope::GetNodes: {
        auto answer = onvifAnswerTo(request);
        auto* body = onvifBodyOf<GetNodesResponseBody>(*answer);
        for (ONVIFCameraFacts const& camera : m_recorder.cameras()) {
            if (body != nullptr && onvifListed(camera) && camera.hasDome)
                body->ptzNodes.push_back(makePTZNode(camera));
        }
        return answer;
    }
    case ONVIFEnvelope::GetConfigurations: {
        auto answer = onvifAnswerTo(request);
        auto* body = onvifBodyOf<GetConfigurationsResponseBody>(*answer);
        for (ONVIFCameraFacts const& camera : m_recorder.cameras()) {
            if (body != nullptr && camera.enabled && camera.visible)
                body->ptzConfigurations.push_back(makePTZConfiguration(camera));
        }
        return answer;
    }
    case ONVIFEnvelope::GetPresets:
        return presets(request);
    case ONVIFEnvelope::GotoPreset:
        return gotoPreset(request);
    case ONVIFEnvelope::GetStatus:
        return onvifAnswerTo(request);
    case ONVIFEnvelope::Stop:
        return stop(request);
    case ONVIFEnvelope::ContinuousMove:
        return move(request);
    default:
        // AbsoluteMove and RelativeMove: the node offers neither position nor translation spaces, and
        // a translation sent on as a speed would never end.
        return nullptr;
    }
}

std::unique_ptr<ONVIFEnvelope> ONVIFPTZAnswers::presets(ONVIFEnvelope const& request)
{
    auto const* asked = onvifBodyOf<GetPresetsBody>(request);
    std::optional<ONVIFCameraFacts> const camera = seenCamera(asked ? asked->token : UString());
    if (!camera)
        return nullptr;
    auto answer = onvifAnswerTo(request);
    auto* body = onvifBodyOf<GetPresetsResponseBody>(*answer);
    if (body == nullptr)
        return nullptr;
    for (auto const& [number, name] : m_recorder.presets(camera->name)) {
        ONVIFPTZPreset preset;
        preset.tokenA = UString::fromUTF8(std::to_string(number));
        preset.name = name;
        body->presets.push_back(preset);
    }
    return answer;
}

std::unique_ptr<ONVIFEnvelope> ONVIFPTZAnswers::gotoPreset(ONVIFEnvelope const& request)
{
    auto const* asked = onvifBodyOf<GotoPresetBody>(request);
    std::optional<ONVIFCameraFacts> const camera = seenCamera(asked ? asked->profileToken : UString());
    if (!camera)
        return nullptr;
    if (!m_recorder.hasRights(US("c_preset")))
        return ptzFault(ONVIFSubcode::NotAuthorized);
    int const number = std::atoi(asked->presetToken.getUTF8().c_str());
    dvrCommand command(US("dome"));
    command << camera->name << US("preset") << US("goto") << number;
    m_timeouts.cancel(camera->name);
    m_recorder.domeCommand(camera->name, command);
    return onvifAnswerTo(request);
}

std::unique_ptr<ONVIFEnvelope> ONVIFPTZAnswers::stop(ONVIFEnvelope const& request)
{
    auto const* asked = onvifBodyOf<ONVIFPTZStopBody>(request);
    std::optional<ONVIFCameraFacts> const camera = seenCamera(asked ? asked->profileToken : UString());
    if (!camera)
        return nullptr;
    if (!m_recorder.hasRights(US("c_ptz")))
        return ptzFault(ONVIFSubcode::NotAuthorized);
    m_timeouts.cancel(camera->name);
    m_recorder.domeCommand(camera->name, ptzLine(camera->name, 0, 0, 0));
    return onvifAnswerTo(request);
}

std::unique_ptr<ONVIFEnvelope> ONVIFPTZAnswers::move(ONVIFEnvelope const& request)
{
    auto const* asked = onvifBodyOf<ONVIFContinuousMoveBody>(request);
    std::optional<ONVIFCameraFacts> const camera = seenCamera(asked ? asked->profileToken : UString());
    if (!camera)
        return nullptr;
    if (!m_recorder.hasRights(US("c_ptz")))
        return ptzFault(ONVIFSubcode::NotAuthorized);
    std::optional<int> const pan = domeSpeed(asked->velocity.panTiltX);
    std::optional<int> const tilt = domeSpeed(asked->velocity.panTiltY);
    std::optional<int> const zoom = domeSpeed(asked->velocity.zoomX);
    if (!pan || !tilt || !zoom)
        return ptzFault(ONVIFSpecificSubcode::InvalidVelocity);
    m_timeouts.cancel(camera->name);
    m_recorder.domeCommand(camera->name, ptzLine(camera->name, *pan, *tilt, *zoom));
    if (asked->timeout.hasValue && !asked->timeout.absolute) {
        std::int64_t const ms =
            std::clamp<std::int64_t>(asked->timeout.time.toMilliSeconds(), 0, sc_maxMoveTimeoutSeconds * 1000);
        m_timeouts.schedule(camera->name, std::chrono::milliseconds(ms));
    }
    return onvifAnswerTo(request);
}

} // namespace dvr
