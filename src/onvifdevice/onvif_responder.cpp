// An ONVIF request from its body text to its answer.
#include "onvifdevice/onvif_responder.h"

#include "onvif/envelope/onvif_envelope.h"
#include "onvif/envelope/onvif_fault.h"
#include "onvifdevice/onvif_recorder.h"
#include "runtime/login_state.h"
#include "text/utf8.h"
#include "tools/command.h"
#include "tools/time.h"
#include "users/thread_user_setter.h"
#include "users/user.h"
#include "xml/ws_security.h"

#include <wx/log.h>

namespace dvr {

namespace {

dvrCommand stopCommand(UString const& camera)
{
    dvrCommand command(US("dome"));
    command << camera << US("ptz") << 0 << 0 << 0;
    return command;
}

} // namespace

ONVIFResponder::ONVIFResponder(ONVIFRecorder& recorder, ONVIFEventCameras& cameras, UString const& ownAddress)
    : m_recorder(recorder), m_timeouts([&recorder](UString const& camera) {
          // The move was allowed when it was asked for; its end needs no right of its own.
          LoginState::SystemScope const system;
          recorder.domeCommand(camera, stopCommand(camera));
      }),
      m_device(recorder, ownAddress), m_media(recorder, ownAddress), m_ptz(recorder, m_timeouts),
      m_events(recorder, cameras, ownAddress)
{
}

ONVIFAnswer ONVIFResponder::envelopeAnswer(SOAPEnvelope const& envelope)
{
    ONVIFAnswer answer;
    answer.text = envelope.toXml().getUTF8();
    answer.kind = answer.text.empty() ? ONVIFAnswer::NotImplemented : ONVIFAnswer::Envelope;
    return answer;
}

ONVIFAnswer ONVIFResponder::answer(std::string const& body, ONVIFHttpLogin& login, bool requireAuthentication)
{
    if (findInvalidUTF8(body) != std::string::npos) {
        logRefusal(login, Refusal::NotUTF8);
        return {ONVIFAnswer::BadRequest, {}};
    }
    std::unique_ptr<ONVIFEnvelope> const request = ONVIFEnvelope::parse(UString::fromUTF8(body));
    if (!request || request->isResponse()) {
        logRefusal(login, request ? Refusal::ResponseOperation : Refusal::NotAnEnvelope);
        return {ONVIFAnswer::BadRequest, {}};
    }
    // An element that names no operation of the four services and no subscription-manager request.
    auto respond = [this, &request, &login]() -> ONVIFAnswer {
        if (request->operation() == ONVIFEnvelope::NoOperation && request->SOAPEnvelope::body() == nullptr) {
            logRefusal(login, Refusal::UnknownOperation);
            return {ONVIFAnswer::NotImplemented, {}};
        }
        return envelopeAnswer(*response(*request));
    };
    if (request->isPreAuth())
        return respond();
    if (!requireAuthentication) {
        LoginState::SystemScope const system;
        return respond();
    }
    dvrSharedObject<dvrUser> user;
    WSSecurityHeader const* const security = request->securityHeader();
    if (security != nullptr)
        user = m_tokens.check(security->usernameToken, m_recorder, dvrTime::now().secs());
    if (!user)
        user = login.httpUser();
    if (!user) {
        logRefusal(login, Refusal::NoLogin);
        if (security != nullptr && !login.hasAuthorization())
            return envelopeAnswer(ONVIFEnvelope(std::make_unique<ONVIFFault>(ONVIFSubcode::NotAuthorized)));
        return {ONVIFAnswer::Challenge, {}};
    }
    dvrThreadUserSetter const as(user);
    return respond();
}

void ONVIFResponder::logRefusal(ONVIFHttpLogin& login, Refusal kind)
{
    void const* const connection = login.connection();
    {
        std::lock_guard const lock(m_loggedLock);
        for (auto const& [logged, loggedKind] : m_logged) {
            if (logged == connection && loggedKind == kind)
                return;
        }
        if (m_logged.size() >= sc_loggedRefusals)
            m_logged.pop_front();
        m_logged.emplace_back(connection, kind);
    }
    char const* what = "a login that proves no user";
    switch (kind) {
    case Refusal::NotUTF8:
        what = "a body that is not UTF-8";
        break;
    case Refusal::NotAnEnvelope:
        what = "a body that is not a SOAP envelope";
        break;
    case Refusal::ResponseOperation:
        what = "a response sent as a request";
        break;
    case Refusal::UnknownOperation:
        what = "an unknown operation";
        break;
    case Refusal::NoLogin:
        break;
    }
    wxLogWarning("ONVIF request from %s refused: %s", wxString::FromUTF8(login.peer()), what);
}

std::unique_ptr<SOAPEnvelope> ONVIFResponder::response(ONVIFEnvelope const& request)
{
    std::unique_ptr<SOAPEnvelope> answer;
    switch (request.category()) {
    case ONVIFEnvelope::NoneCategory:
        answer = m_events.wsResponse(request);
        break;
    case ONVIFEnvelope::DeviceCategory:
        answer = m_device.response(request);
        break;
    case ONVIFEnvelope::EventCategory:
        answer = m_events.eventServiceResponse(request);
        break;
    case ONVIFEnvelope::MediaCategory:
        answer = m_media.response(request);
        break;
    case ONVIFEnvelope::PTZCategory:
        answer = m_ptz.response(request);
        break;
    }
    if (!answer)
        answer = std::make_unique<ONVIFEnvelope>(std::make_unique<ONVIFFault>(ONVIFSubcode::OperationProhibited));
    return answer;
}

} // namespace dvr
