// An ONVIF request from its text to its answer: the operation table's dispatch, the HTTP statuses of
// bad requests, and the login each request is answered under.
#include "onvif/envelope/onvif_envelope.h"
#include "onvif/envelope/onvif_fault.h"
#include "onvifdevice/onvif_responder.h"
#include "onvifdevice/tests/onvif_fake_recorder.h"
#include "onvifdevice/tests/onvif_test_support.h"
#include "testing/case_check.h"
#include "testing/log_capture.h"
#include "tools/clock.h"

#include <UnitTest++/UnitTestPP.h>

#include <string>

namespace {

using onviftest::device;
using onviftest::element;
using onviftest::events;
using onviftest::media;
using onviftest::ptz;

// Sends request texts through one ONVIFResponder and compares short words for what comes back: a
// status, a fault's subcode or the name of the answering operation. FakeLogin plays the web
// server's part, telling who logged in over HTTP and which connection is asking. ResponderFixture
// ties it to the fake recorder and cameras, and its answered() does the sending and the reading
// back. The responder remembers used tokens and logged refusals between requests, so the order of
// calls within a test matters, while each test starts with a fresh fixture.
class FakeLogin final : public dvr::ONVIFHttpLogin {
public:
    dvrSharedObject<dvrUser> user;
    bool authorization = false;
    int connectionNumber = 1;
    dvrSharedObject<dvrUser> httpUser() override { return user; }
    bool hasAuthorization() override { return authorization; }
    std::string peer() override { return "192.0.2.9"; }
    void const* connection() override
    {
        // The number becomes a pointer value that points to nothing: it can be compared with
        // another connection's but must not be dereferenced.
        return reinterpret_cast<void const*>(static_cast<std::uintptr_t>(connectionNumber));
    }
};

// Two cameras, one with a dome and one without, and one user with a password. The constructor's
// body runs after all members are built, so the responder exists before the recorder is filled and
// sees these values, and later changes by a test, when it answers.
struct ResponderFixture {
    ResponderFixture()
    {
        recorder.cameraList = {onviftest::camera("cam1", true), onviftest::camera("cam2")};
        recorder.recorderInfo.httpServer = true;
        recorder.recorderInfo.httpPort = 8080;
        recorder.recorderInfo.rtspServer = true;
        recorder.recorderInfo.rtspPort = 554;
        recorder.users["anna"] = {anna, "secret"};
        cameras.list = {{dvr::US("cam1"), true}, {dvr::US("cam2"), true}};
    }

    // The operation the answer carries, or the fault's subcode text after "fault ", or the status.
    std::string answered(std::string const& text, bool required = false)
    {
        // Without required, a request is answered even if it proves no login; the tests of
        // operations and bad requests rely on this default.
        dvr::ONVIFAnswer const answer = responder.answer(text, login, required);
        switch (answer.kind) {
        case dvr::ONVIFAnswer::BadRequest:
            return "400";
        case dvr::ONVIFAnswer::Challenge:
            return "401";
        case dvr::ONVIFAnswer::NotImplemented:
            return "501";
        case dvr::ONVIFAnswer::Envelope:
            break;
        }
        // The answer is parsed again from its text, so a test sees what a client could read from
        // it and not what the responder meant to write.
        std::unique_ptr<ONVIFEnvelope> const read = ONVIFEnvelope::parse(dvr::UString::fromUTF8(answer.text));
        if (!read)
            return "unreadable";
        // The fault is looked for first, so that a refusal is reported by its subcode and never by
        // an operation's name.
        if (auto const* fault = dynamic_cast<ONVIFFault const*>(read->fault()))
            return "fault " + ONVIFSubcode::toString(fault->subcode()).getUTF8();
        if (read->operation() != ONVIFEnvelope::NoOperation)
            return ONVIFEnvelope::toString(read->operation()).getUTF8();
        // An envelope with neither a fault nor an operation is told by the number of its action.
        return "action " + std::to_string(read->action());
    }

    // Declared ahead of the constructor's use of it: the same object is the recorder's user and,
    // in the login test, the web server's user.
    dvrSharedObject<dvrUser> anna{new dvrUser(nullptr)};
    onviftest::FakeRecorder recorder;
    onviftest::FakeEventCameras cameras;
    // Has to stay below recorder and cameras: members are built in the order of their declaration
    // and destroyed in reverse, so the responder never outlives the two objects it works on.
    dvr::ONVIFResponder responder{recorder, cameras, dvr::US("192.0.2.7")};
    FakeLogin login;
};

} // namespace

SUITE(OnvifResponder)
{
    TEST_FIXTURE(ResponderFixture, EveryOperationGoesToItsAnswerOrItsFault)
    {
        recorder.rights = {"c_ptz", "c_preset"};
        // The GetSystemLog row for the System log needs this; without an administrator the answer
        // is a fault, as the last test of this suite shows.
        recorder.administrator = true;
        std::string const token = "<ProfileToken>cam1</ProfileToken>";
        // One row for each request, all sent to the same responder from top to bottom. A row names
        // the operation, its namespace, the XML inside its element and the word answered() has to
        // give. Operations that are known but not offered are expected as faults, not as the 501
        // an unknown name gets.
        struct Case {
            char const* name;
            char const* ns;
            std::string content;
            char const* expected;
        } const cases[] = {
            {"GetWsdlUrl", device, "", "fault OperationProhibited"},
            {"GetServices", device, "<IncludeCapability>true</IncludeCapability>", "GetServicesResponse"},
            {"GetNetworkInterfaces", device, "", "GetNetworkInterfacesResponse"},
            {"GetServiceCapabilities", device, "", "GetServiceCapabilitiesResponse"},
            {"GetCapabilities", device, "<Category>All</Category>", "GetCapabilitiesResponse"},
            {"GetSystemDateAndTime", device, "", "GetSystemDateAndTimeResponse"},
            {"GetHostname", device, "", "fault OperationProhibited"},
            {"GetDNS", device, "", "fault OperationProhibited"},
            {"GetDeviceInformation", device, "", "GetDeviceInformationResponse"},
            {"GetSystemUris", device, "", "fault OperationProhibited"},
            {"GetSystemLog", device, "<LogType>System</LogType>", "GetSystemLogResponse"},
            {"GetSystemLog", device, "<LogType>Access</LogType>", "fault OperationProhibited"},
            {"GetScopes", device, "", "GetScopesResponse"},
            {"CreatePullPointSubscription", events, "", "CreatePullPointSubscriptionResponse"},
            {"GetEventProperties", events, "", "GetEventPropertiesResponse"},
            {"GetServiceCapabilities", events, "", "GetServiceCapabilitiesResponse"},
            {"PullMessages", events, "<MessageLimit>1</MessageLimit>", "fault OperationProhibited"},
            {"SetSynchronizationPoint", events, "", "fault OperationProhibited"},
            {"GetServiceCapabilities", media, "", "GetServiceCapabilitiesResponse"},
            {"GetStreamUri", media, token, "GetStreamUriResponse"},
            {"GetStreamUri", media, "<ProfileToken>nothing</ProfileToken>", "fault InvalidArgVal"},
            {"GetVideoSources", media, "", "GetVideoSourcesResponse"},
            {"GetVideoSourceConfiguration", media, "<ConfigurationToken>cam1</ConfigurationToken>",
             "GetVideoSourceConfigurationResponse"},
            {"GetVideoEncoderConfiguration", media, "<ConfigurationToken>cam2</ConfigurationToken>",
             "GetVideoEncoderConfigurationResponse"},
            {"GetSnapshotUri", media, token, "GetSnapshotUriResponse"},
            {"GetSnapshotUri", media, "<ProfileToken>nothing</ProfileToken>", "fault OperationProhibited"},
            {"CreateProfile", media, "", "fault OperationProhibited"},
            {"GetProfile", media, token, "GetProfileResponse"},
            {"GetProfiles", media, "", "GetProfilesResponse"},
            {"GetServiceCapabilities", ptz, "", "GetServiceCapabilitiesResponse"},
            {"GetNode", ptz, "<NodeToken>cam1</NodeToken>", "GetNodeResponse"},
            {"GetNodes", ptz, "", "GetNodesResponse"},
            {"GetConfigurations", ptz, "", "GetConfigurationsResponse"},
            {"GetPresets", ptz, token, "GetPresetsResponse"},
            {"GotoPreset", ptz, token + "<PresetToken>2</PresetToken>", "GotoPresetResponse"},
            {"GetStatus", ptz, token, "GetStatusResponse"},
            {"Stop", ptz, token, "StopResponse"},
            {"ContinuousMove", ptz, token + "<Velocity><PanTilt x=\"0.5\" y=\"0\"/></Velocity>",
             "ContinuousMoveResponse"},
            {"RelativeMove", ptz, token, "fault OperationProhibited"},
            {"AbsoluteMove", ptz, token, "fault OperationProhibited"},
        };
        for (Case const& c : cases) {
            // The operation alone would not tell a failing row from others: GetServiceCapabilities
            // is there for four namespaces, and GetSystemLog, GetStreamUri and GetSnapshotUri
            // appear twice with different content.
            std::string const name = std::string(c.name) + " (" + c.ns + ") " + c.content;
            CHECK_CASE_EQUAL(name, std::string(c.expected),
                             answered(onviftest::request(element(c.name, c.ns, c.content))));
        }
        // Three dome commands in all, which matches one each for GotoPreset, Stop and
        // ContinuousMove. The refused RelativeMove and AbsoluteMove, like the rows that only ask
        // for something, must not move a dome.
        CHECK_EQUAL(3u, recorder.commands().size());
    }

    TEST_FIXTURE(ResponderFixture, BadRequestsGetTheirStatus)
    {
        // The rows fall into two groups: 400 for text that cannot be taken as a request at all,
        // 501 for a sound envelope whose body names no known operation. In the invalid UTF-8 row,
        // C3 opens a two-byte character, but 28 is not a continuation byte. A response element is
        // a known name and still gets 400, because it is no request.
        struct Case {
            char const* name;
            std::string text;
            char const* expected;
        } const cases[] = {
            {"not XML", "GET / HTTP/1.1", "400"},
            {"not an envelope", "<Envelope/>", "400"},
            {"invalid UTF-8", onviftest::request(element("GetScopes", device, "\xC3\x28")), "400"},
            {"a response sent as a request", onviftest::request(element("GetScopesResponse", device)), "400"},
            {"an unknown operation", onviftest::request(element("Reboot", device)), "501"},
            {"an element of no service", onviftest::request(element("GetScopes", "urn:other")), "501"},
            {"an empty body", onviftest::request(""), "501"},
        };
        for (Case const& c : cases)
            CHECK_CASE_EQUAL(c.name, std::string(c.expected), answered(c.text));
    }

    TEST_FIXTURE(ResponderFixture, EachKindOfRefusalIsLoggedOncePerConnection)
    {
        // Has to exist before the first request, as the first refusal of each kind is the one that
        // gets logged.
        dvr::testing::LogCapture const log;
        std::string const unknown = onviftest::request(element("Reboot", device));
        // Six refused requests of two kinds over connection 1 leave two warnings, one for the
        // unreadable text and one for the unknown operation.
        for (int i = 0; i < 3; ++i) {
            answered("hello");
            answered(unknown);
        }
        // A third kind on the same connection: the operation is known, but a login is required and
        // the request carries none. This makes three warnings.
        answered(onviftest::request(element("GetScopes", device)), true);
        // A new connection starts afresh, so the text already refused on connection 1 is logged
        // once more, as the fourth warning.
        login.connectionNumber = 2;
        answered("hello");
        std::size_t warnings = 0;
        // Only refusals with the peer's address from FakeLogin are counted, so other log messages
        // do not disturb the number.
        for (auto const& message : log.messages())
            warnings += message.text.find("ONVIF request from 192.0.2.9 refused") != std::string::npos ? 1 : 0;
        // Two from the loop, one for the missing login and one from connection 2 make four;
        // logging every refusal would give eight.
        CHECK_EQUAL(4u, warnings);
        CHECK(log.contains("refused: an unknown operation"));
        CHECK(log.contains("refused: a login that proves no user"));
    }

    TEST_FIXTURE(ResponderFixture, RequestsAreAnsweredUnderTheLoginTheyProve)
    {
        // The clock stands still at the created time of both tokens, so none of the results below
        // can come from a token being too old.
        dvr::FixedClock const clock(dvrTime(1798632000));
        std::string const scopes = element("GetScopes", device);
        std::string const created = "2026-12-30T12:00:00Z";
        std::string const nonce = "MDEyMzQ1Njc4OWFiY2RlZg==";
        // The password element carries the digest; the password itself, "secret" as the fixture
        // stores it for anna, goes only into the computation.
        onviftest::Token good{"anna", onviftest::pythonDigest(nonce, created, "secret"), nonce, created};
        // Same user and time, but a digest over another password. It has a nonce of its own, so
        // its refusals have no bearing on the good token's nonce.
        onviftest::Token wrong{"anna", onviftest::pythonDigest("AAAA", created, "other"), "AAAA", created};

        // Without a required login everything is answered, under the system flag.
        CHECK_EQUAL("GetScopesResponse", answered(onviftest::request(scopes), false));
        // The operations a client asks before it logs in need no login.
        CHECK_EQUAL("GetSystemDateAndTimeResponse",
                    answered(onviftest::request(element("GetSystemDateAndTime", device)), true));
        // No token and no web login: the web server's challenge.
        CHECK_EQUAL("401", answered(onviftest::request(scopes), true));
        // A wrong token and no Authorization header: the NotAuthorized fault.
        CHECK_EQUAL("fault NotAuthorized", answered(onviftest::request(scopes, wrong), true));
        // A wrong token with an Authorization header the web server did not accept: the challenge.
        login.authorization = true;
        CHECK_EQUAL("401", answered(onviftest::request(scopes, wrong), true));
        // The web server's own login stands in for a wrong token.
        login.user = anna;
        CHECK_EQUAL("GetScopesResponse", answered(onviftest::request(scopes, wrong), true));
        // Both web login settings are put back, so that the next two results depend on the token
        // alone.
        login.user = {};
        login.authorization = false;
        // A good token passes once; its replay is refused.
        CHECK_EQUAL("GetScopesResponse", answered(onviftest::request(scopes, good), true));
        // The text, the clock and the responder are the same as in the line before, so only the
        // remembered nonce can turn the answer into a fault.
        CHECK_EQUAL("fault NotAuthorized", answered(onviftest::request(scopes, good), true));
    }

    TEST_FIXTURE(ResponderFixture, TheSystemLogIsForAdministratorsOnly)
    {
        // Ten equal characters are easy to find in the answer and can be checked for their full
        // length.
        recorder.log = std::string(10, 'x');
        std::string const text = onviftest::request(element("GetSystemLog", device, "<LogType>System</LogType>"));
        // The fixture's recorder starts without administrator. The request is refused even though
        // no login is required, so being answered without a login does not open the log.
        CHECK_EQUAL("fault OperationProhibited", answered(text));
        recorder.administrator = true;
        // Asks the responder directly, because answered() would give only the operation's name and
        // not the log's text.
        dvr::ONVIFAnswer const answer = responder.answer(text, login, false);
        // The "<" belongs to the tag that follows the text, which shows that the log's end has
        // arrived and nothing was added after it.
        CHECK(answer.text.find("xxxxxxxxxx<") != std::string::npos);
    }
}
