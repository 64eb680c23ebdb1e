// dvr::ONVIFResponder: an ONVIF request from its body text to its answer: parsing, the login that
// the request proves, and the dispatch of the request to the service that answers it.
#pragma once

#include "onvifdevice/onvif_device_answers.h"
#include "onvifdevice/onvif_event_answers.h"
#include "onvifdevice/onvif_media_answers.h"
#include "onvifdevice/onvif_move_timeouts.h"
#include "onvifdevice/onvif_ptz_answers.h"
#include "onvifdevice/onvif_token_check.h"
#include "web/server/onvif_requests.h"

#include <deque>
#include <memory>
#include <mutex>
#include <string>

class ONVIFEnvelope;
class SOAPEnvelope;

namespace dvr {

class ONVIFEventCameras;
class ONVIFRecorder;

// Owned by the ONVIF device (tests make their own over fakes); the recorder and the cameras must
// outlive it. answer and response run on connection-task threads, several at once; the member
// answers say what they lock.
class ONVIFResponder {
public:
    ONVIFResponder(ONVIFRecorder& recorder, ONVIFEventCameras& cameras, UString const& ownAddress);

    // The answer to one request body:
    // - 400 for a body that is not UTF-8 or not a SOAP envelope, and for a response operation;
    // - 501 for a Body that names no operation the recorder knows (after the login checks below);
    // - the operations that need no login (GetWsdlUrl, GetServices, the device service's
    //   GetServiceCapabilities, GetCapabilities, GetSystemDateAndTime) are answered at once;
    // - without requireAuthentication every answer runs with the system flag;
    // - otherwise the request's UsernameToken, else the web server's own login of the request, must
    //   prove a user, under whose login the answer runs; without one, a request that carried a
    //   security header but no Authorization header gets the NotAuthorized fault, any other 401.
    // The thread's login is as before when it returns. Each kind of refusal is logged once per
    // connection.
    ONVIFAnswer answer(std::string const& body, ONVIFHttpLogin& login, bool requireAuthentication);

    // The answer of the request's service under the thread's login, never null: what no service
    // answers gets the OperationProhibited fault.
    std::unique_ptr<SOAPEnvelope> response(ONVIFEnvelope const& request);

    ONVIFTokenCheck& tokenCheck() { return m_tokens; }
    ONVIFEventAnswers& events() { return m_events; }
    ONVIFMoveTimeouts& moveTimeouts() { return m_timeouts; }

    // The kinds of refused request, each logged once per connection.
    enum class Refusal { NotUTF8, NotAnEnvelope, ResponseOperation, UnknownOperation, NoLogin };
    // The kept memory of logged refusals, the oldest forgotten first.
    static constexpr std::size_t sc_loggedRefusals = 256;

private:
    // The answer envelope as the text the web server sends.
    static ONVIFAnswer envelopeAnswer(SOAPEnvelope const& envelope);
    // One warning for the first refusal of the kind on the connection.
    void logRefusal(ONVIFHttpLogin& login, Refusal kind);

    ONVIFRecorder& m_recorder;
    std::mutex m_loggedLock;
    std::deque<std::pair<void const*, Refusal>> m_logged; // guarded by m_loggedLock
    ONVIFTokenCheck m_tokens;
    ONVIFMoveTimeouts m_timeouts;
    ONVIFDeviceAnswers m_device;
    ONVIFMediaAnswers m_media;
    ONVIFPTZAnswers m_ptz;
    ONVIFEventAnswers m_events;
};

} // namespace dvr
