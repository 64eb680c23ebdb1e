// The service answers over a fake recorder: the addresses they publish, the profiles of the cameras,
// the dome commands of the PTZ requests, and the pull-point subscriptions of the event service.
#include "onvif/device/onvif_get_scopes.h"
#include "onvif/device/onvif_get_services.h"
#include "onvif/envelope/onvif_envelope.h"
#include "onvif/envelope/onvif_fault.h"
#include "onvif/events/onvif_create_pull_point_subscription.h"
#include "onvif/events/onvif_pull_messages.h"
#include "onvif/media/onvif_get_profile.h"
#include "onvif/media/onvif_get_stream_uri.h"
#include "onvifdevice/host_mac_address.h"
#include "onvifdevice/onvif_addresses.h"
#include "onvifdevice/onvif_ptz_answers.h"
#include "onvifdevice/onvif_responder.h"
#include "onvifdevice/tests/onvif_fake_recorder.h"
#include "onvifdevice/tests/onvif_test_support.h"
#include "testing/case_check.h"
#include "testing/eventually.h"
#include "testing/temp_folder.h"
#include "xml/ws_envelope.h"

#include <UnitTest++/UnitTestPP.h>

#include <cmath>
#include <fstream>
#include <limits>

namespace {

using onviftest::device;
using onviftest::element;
using onviftest::events;
using onviftest::media;
using onviftest::ptz;

// Sends ONVIF requests as text through a real responder over a fake recorder and fake cameras, and
// checks the answer objects or the commands that the recorder received. A test sets rights, login,
// cameras or settings on the fakes, calls ask, and reads the result with bodyOf or faultOf. State
// carries over between the requests of one test, since they share one responder, while each test
// gets a fixture of its own. Some tests need no responder and call the address, scope, speed and
// hardware address functions directly.
struct AnswersFixture {
    AnswersFixture()
    {
        // The tests rely on the difference between these two: cam1 has a PTZ configuration in its
        // profile, cam2 has an empty one.
        recorder.cameraList = {onviftest::camera("cam1", true), onviftest::camera("cam2")};
        recorder.recorderInfo.httpServer = true;
        recorder.recorderInfo.httpPort = 8080;
        recorder.recorderInfo.rtspServer = true;
        recorder.recorderInfo.rtspPort = 554;
        recorder.recorderInfo.model = dvr::US("Recorder");
        recorder.recorderInfo.recorderName = dvr::US("hall");
        cameras.list = {{dvr::US("cam1"), true}};
    }

    // The request answered with the system flag off (the fake's rights decide).
    std::unique_ptr<SOAPEnvelope> ask(char const* name, char const* ns, std::string const& content = {},
                                      std::string const& to = {})
    {
        // The request is written out as XML and parsed again, so the tests cover the parser too.
        // Text that does not parse gives null, which bodyOf and faultOf both accept.
        std::unique_ptr<ONVIFEnvelope> const request =
            ONVIFEnvelope::parse(dvr::UString::fromUTF8(onviftest::request(element(name, ns, content), {}, to)));
        return request ? responder.response(*request) : nullptr;
    }

    // NoSubcode stands for three cases: no answer at all, an answer without a fault, and a fault
    // of another class than ONVIFFault. Tests that must tell these apart look at the answer's body
    // or at fault() itself.
    static ONVIFSubcode::Subcode faultOf(SOAPEnvelope const* answer)
    {
        auto const* fault = answer ? dynamic_cast<ONVIFFault const*>(answer->fault()) : nullptr;
        return fault ? fault->subcode() : ONVIFSubcode::NoSubcode;
    }

    // The responder holds references to both fakes, so they are declared before it: they are built
    // first and destroyed last. The constructor body fills them only after the responder exists,
    // so the responder has to read the settings when a request comes, not when it is built.
    onviftest::FakeRecorder recorder;
    onviftest::FakeEventCameras cameras;
    dvr::ONVIFResponder responder{recorder, cameras, dvr::US("192.0.2.7")};
};

// Gives null for a missing envelope and for a body of another type, so one null check covers both.
// The qualified call runs SOAPEnvelope's own body() without virtual dispatch. The envelope must
// stay alive while the returned pointer is in use.
template <typename Body> Body* bodyOf(SOAPEnvelope const* envelope)
{
    return envelope ? dynamic_cast<Body*>(envelope->SOAPEnvelope::body()) : nullptr;
}

} // namespace

SUITE(OnvifAnswers)
{
    // The expected addresses are written out in full, because clients depend on their exact text.
    // Two cases are at the edge: an HTTP port of -1 is put into the address as it is, while an
    // RTSP port of 0 gives an empty address.
    TEST(TheAddressesAndScopesArePublishedAsClientsExpectThem)
    {
        using dvr::ONVIFService;
        dvr::UString const host = dvr::US("192.0.2.7");
        struct Case {
            char const* name;
            dvr::UString made;
            char const* expected;
        } const cases[] = {
            {"device", dvr::onvifServiceAddress(ONVIFService::Device, host, 8080),
             "http://192.0.2.7:8080/onvif/device_service"},
            {"event", dvr::onvifServiceAddress(ONVIFService::Event, host, 8080),
             "http://192.0.2.7:8080/onvif/event_service"},
            {"media", dvr::onvifServiceAddress(ONVIFService::Media, host, 8080),
             "http://192.0.2.7:8080/onvif/media_service"},
            {"ptz", dvr::onvifServiceAddress(ONVIFService::PTZ, host, 8080), "http://192.0.2.7:8080/onvif/ptz_service"},
            {"no listening port", dvr::onvifServiceAddress(ONVIFService::Device, host, -1),
             "http://192.0.2.7:-1/onvif/device_service"},
            {"pull point", dvr::onvifPullPointAddress(host, 80, dvr::US("ab12")),
             "http://192.0.2.7:80/onvif/pull_point?id=ab12"},
            {"stream", dvr::onvifStreamAddress(host, 554, dvr::US("cam1")), "rtsp://192.0.2.7:554/cam1"},
            {"stream while stopped", dvr::onvifStreamAddress(host, 0, dvr::US("cam1")), ""},
            {"snapshot", dvr::onvifSnapshotAddress(host, 80, dvr::US("cam1")), "http://192.0.2.7:80/camera/?id=cam1"},
        };
        for (Case const& c : cases)
            CHECK_CASE_EQUAL(c.name, std::string(c.expected), c.made.getUTF8());

        std::vector<std::string> written;
        for (ONVIFScopeItem const& item : dvr::onvifScopes(dvr::US("Recorder"), dvr::US("hall")))
            written.push_back(item.toString().getUTF8());
        // Compared as whole vectors, so a scope that is added, lost or moved fails the test. The
        // two arguments show up in the second and the fourth entry, and the profile and hardware
        // categories each occur twice.
        std::vector<std::string> const expected = {"onvif://www.onvif.org/profile/",
                                                   "onvif://www.onvif.org/hardware/Recorder",
                                                   "onvif://www.onvif.org/location/finland",
                                                   "onvif://www.onvif.org/name/hall",
                                                   "onvif://www.onvif.org/type/network_video_transmitter",
                                                   "onvif://www.onvif.org/profile/Streaming",
                                                   "onvif://www.onvif.org/hardware/IP_Camera"};
        CHECK(expected == written);
    }

    TEST_FIXTURE(AnswersFixture, DeviceAnswersCarryTheServiceAddressesAndVersions)
    {
        std::unique_ptr<SOAPEnvelope> const services = ask("GetServices", device);
        auto const* body = bodyOf<GetServicesResponseBody>(services.get());
        // REQUIRE ends the test when its check fails, so the lines below may dereference the body
        // and index the services. The order of the services is part of what is tested: index 2 has
        // to be the media service.
        REQUIRE CHECK(body != nullptr && body->services.size() == 4);
        CHECK_EQUAL("http://192.0.2.7:8080/onvif/media_service", body->services[2].xAddr.getUTF8());
        CHECK_EQUAL(4, body->services[2].version.minor);
        CHECK_EQUAL(41, body->services[3].version.minor);
        // The request has no content and so does not ask for capabilities, which ONVIF clients do
        // with IncludeCapability. The entry then has none.
        CHECK(body->services[0].capabilities == nullptr);
        std::string const text = services->toXml().getUTF8();
        // The minor version is the number 4 in the object but "04" in the XML, so the padding can
        // be seen only in the written text.
        CHECK(text.find("<tt:Minor>04</tt:Minor>") != std::string::npos);

        std::unique_ptr<SOAPEnvelope> const scopes = ask("GetScopes", device);
        auto const* scopeBody = bodyOf<GetScopesResponseBody>(scopes.get());
        REQUIRE CHECK(scopeBody != nullptr && scopeBody->scopes.size() == 7);
        CHECK_EQUAL(ONVIFScope::Fixed, scopeBody->scopes[0].scopeDef);

        // Without a web server there are no addresses to give.
        recorder.recorderInfo.httpServer = false;
        // The same responder gave addresses a moment ago. It refuses now because the setting is
        // read again for each request.
        CHECK_EQUAL(ONVIFSubcode::OperationProhibited, faultOf(ask("GetServices", device).get()));
    }

    // Each of the three added cameras differs in one flag, so each flag is shown to keep a camera
    // out of the list by itself. Five cameras are configured and two profiles are expected.
    TEST_FIXTURE(AnswersFixture, ProfilesListTheCamerasTheCallerMaySee)
    {
        recorder.cameraList.push_back(onviftest::camera("hidden"));
        recorder.cameraList.back().visible = false;
        recorder.cameraList.push_back(onviftest::camera("off"));
        recorder.cameraList.back().enabled = false;
        recorder.cameraList.push_back(onviftest::camera("linked"));
        recorder.cameraList.back().linked = true;
        std::unique_ptr<SOAPEnvelope> const answer = ask("GetProfiles", media);
        auto const* body = bodyOf<GetProfilesResponseBody>(answer.get());
        REQUIRE CHECK(body != nullptr && body->profiles.size() == 2);
        // The camera's name serves as the profile token and also as the token of its PTZ
        // configuration. Clients send it back in later requests, as GetStreamUri does below.
        CHECK_EQUAL("cam1", body->profiles[0].tokenA.getUTF8());
        CHECK(body->profiles[0].fixedA);
        CHECK_EQUAL("cam1", body->profiles[0].ptzConfiguration.tokenA.getUTF8());
        CHECK(body->profiles[1].ptzConfiguration.tokenA.empty());
        CHECK_EQUAL(640, body->profiles[1].videoEncoderConfiguration.resolution.width);

        // A disabled camera is still answered by its token; a hidden one is not.
        CHECK(bodyOf<GetProfileResponseBody>(ask("GetProfile", media, "<ProfileToken>off</ProfileToken>").get()));
        CHECK_EQUAL(ONVIFSubcode::OperationProhibited,
                    faultOf(ask("GetStreamUri", media, "<ProfileToken>hidden</ProfileToken>").get()));
        std::unique_ptr<SOAPEnvelope> const uri = ask("GetStreamUri", media, "<ProfileToken>cam2</ProfileToken>");
        auto const* uriBody = bodyOf<GetStreamUriResponseBody>(uri.get());
        REQUIRE CHECK(uriBody != nullptr);
        // The address joins the responder's own host, the RTSP port 554 from the fixture and the
        // requested token.
        CHECK_EQUAL("rtsp://192.0.2.7:554/cam2", uriBody->mediaUri.uri.getUTF8());
    }

    TEST_FIXTURE(AnswersFixture, MovesBecomeDomeCommandsOfTheFoundCamera)
    {
        // Both rights are given, so any refusal among the cases comes from the request itself and
        // not from a missing right.
        recorder.rights = {"c_ptz", "c_preset"};
        std::string const cam1 = "<ProfileToken>cam1</ProfileToken>";
        // The coordinates are passed as text, so a case can hold a value such as "-3e12" exactly
        // as a client might write it.
        auto velocity = [&cam1](char const* x, char const* y, char const* zoom) {
            return cam1 + "<Velocity><PanTilt x=\"" + x + "\" y=\"" + y + "\"/><Zoom x=\"" + zoom + "\"/></Velocity>";
        };
        // Speeds are coordinates times 100, cut towards zero and limited to 100 either way: 0.5
        // gives 50, 0.999 gives 99, -0.005 gives 0 and 1.5 gives 100. Preset text that is not a
        // number becomes preset 0. The last token starts with a real camera name and goes on with
        // words of a dome command. It has to match a camera as a whole, so it is refused and
        // nothing is sent.
        struct Case {
            char const* name;
            char const* operation;
            std::string content;
            char const* command; // "" when none is sent
            ONVIFSubcode::Subcode fault;
        } const cases[] = {
            {"velocity", "ContinuousMove", velocity("0.5", "-0.25", "0"), "dome cam1 ptz 50 -25 0",
             ONVIFSubcode::NoSubcode},
            {"truncated", "ContinuousMove", velocity("0.999", "-0.005", "0"), "dome cam1 ptz 99 0 0",
             ONVIFSubcode::NoSubcode},
            {"clamped", "ContinuousMove", velocity("1.5", "-3e12", "2"), "dome cam1 ptz 100 -100 100",
             ONVIFSubcode::NoSubcode},
            {"stop", "Stop", cam1 + "<PanTilt>true</PanTilt>", "dome cam1 ptz 0 0 0", ONVIFSubcode::NoSubcode},
            {"preset", "GotoPreset", cam1 + "<PresetToken>7</PresetToken>", "dome cam1 preset goto 7",
             ONVIFSubcode::NoSubcode},
            {"preset without number", "GotoPreset", cam1 + "<PresetToken>abc</PresetToken>", "dome cam1 preset goto 0",
             ONVIFSubcode::NoSubcode},
            {"relative", "RelativeMove", cam1 + "<Translation><PanTilt x=\"0.1\" y=\"0\"/></Translation>", "",
             ONVIFSubcode::OperationProhibited},
            {"absolute", "AbsoluteMove", cam1, "", ONVIFSubcode::OperationProhibited},
            {"a token that names no camera", "Stop", "<ProfileToken>cam1 ptz 9 9 9</ProfileToken>", "",
             ONVIFSubcode::OperationProhibited},
        };
        for (Case const& c : cases) {
            // The fake keeps the commands of all earlier cases. A command counts as this case's
            // own only if the list has grown, otherwise the previous case's command would be taken
            // for it.
            std::size_t const before = recorder.commands().size();
            std::unique_ptr<SOAPEnvelope> const answer = ask(c.operation, ptz, c.content);
            CHECK_CASE_EQUAL(c.name, c.fault, faultOf(answer.get()));
            std::vector<std::string> const sent = recorder.commands();
            std::string const command = sent.size() > before ? sent.back() : std::string();
            CHECK_CASE_EQUAL(c.name, std::string(c.command), command);
        }
    }

    // Infinity gives no speed, although a huge finite value such as -1e300 is limited to -100. NaN
    // has no place in any range, so limiting could not help it. With value_or(0) a missing speed
    // reads as 0, which differs from both expected values and fails the check. The result for
    // -0.999 is -99 because the cut goes towards zero, not down to -100.
    TEST(CoordinatesThatAreNotFiniteGiveNoSpeed)
    {
        using dvr::ONVIFPTZAnswers;
        CHECK(!ONVIFPTZAnswers::domeSpeed(std::numeric_limits<double>::quiet_NaN()));
        CHECK(!ONVIFPTZAnswers::domeSpeed(std::numeric_limits<double>::infinity()));
        CHECK(!ONVIFPTZAnswers::domeSpeed(-std::numeric_limits<double>::infinity()));
        CHECK_EQUAL(-100, ONVIFPTZAnswers::domeSpeed(-1e300).value_or(0));
        CHECK_EQUAL(-99, ONVIFPTZAnswers::domeSpeed(-0.999).value_or(0));
    }

    // Each half grants only the right that the other half needs: c_ptz covers ContinuousMove and
    // Stop, c_preset covers GotoPreset. A mix-up of the two would let a command through. The list
    // of commands is checked as well, since a fault alone would not show that the dome was left
    // alone.
    TEST_FIXTURE(AnswersFixture, AMoveWithoutTheRightIsRefusedAndTheDomeGetsNothing)
    {
        recorder.rights = {"c_preset"};
        std::string const cam1 = "<ProfileToken>cam1</ProfileToken>";
        CHECK_EQUAL(
            ONVIFSubcode::NotAuthorized,
            faultOf(ask("ContinuousMove", ptz, cam1 + "<Velocity><PanTilt x=\"1\" y=\"0\"/></Velocity>").get()));
        CHECK_EQUAL(ONVIFSubcode::NotAuthorized, faultOf(ask("Stop", ptz, cam1).get()));
        CHECK(recorder.commands().empty());
        recorder.rights = {"c_ptz"};
        CHECK_EQUAL(ONVIFSubcode::NotAuthorized,
                    faultOf(ask("GotoPreset", ptz, cam1 + "<PresetToken>1</PresetToken>").get()));
        CHECK(recorder.commands().empty());
    }

    TEST_FIXTURE(AnswersFixture, AContinuousMoveWithATimeoutStopsAfterIt)
    {
        recorder.rights = {"c_ptz"};
        std::string const move = "<ProfileToken>cam1</ProfileToken><Velocity><PanTilt x=\"0.2\" y=\"0\"/></Velocity>";
        CHECK_EQUAL(ONVIFSubcode::NoSubcode,
                    faultOf(ask("ContinuousMove", ptz, move + "<Timeout>PT0.2S</Timeout>").get()));
        // The stop is sent some time after the answer, when the 0.2 seconds have passed. The test
        // therefore waits until the move and the stop have both arrived, rather than sleeping for
        // a fixed time.
        CHECK(dvr::testing::eventually([this] { return recorder.commands().size() == 2; }));
        std::vector<std::string> const sent = recorder.commands();
        REQUIRE CHECK_EQUAL(2u, sent.size());
        // The suffix sets this stop apart from the commands sent directly for a request, which
        // carry none in the cases above: it runs with the system flag, not under a caller's
        // rights.
        CHECK_EQUAL("dome cam1 ptz 0 0 0 (system)", sent[1]);
        // A later command replaces the pending stop.
        CHECK_EQUAL(ONVIFSubcode::NoSubcode,
                    faultOf(ask("ContinuousMove", ptz, move + "<Timeout>PT60S</Timeout>").get()));
        // Sixty seconds is far longer than the test runs, so the timeout is still pending here.
        // The Stop request has to remove it at once, and the count drops to 0 without any waiting.
        CHECK_EQUAL(1u, responder.moveTimeouts().pending());
        ask("Stop", ptz, "<ProfileToken>cam1</ProfileToken>");
        CHECK_EQUAL(0u, responder.moveTimeouts().pending());
    }

    TEST_FIXTURE(AnswersFixture, PullPointsQueueMotionUntilPulledRenewedAndUnsubscribed)
    {
        recorder.login = "anna";
        std::unique_ptr<SOAPEnvelope> const created = ask("CreatePullPointSubscription", events);
        auto const* body = bodyOf<CreatePullPointSubscriptionResponseBody>(created.get());
        REQUIRE CHECK(body != nullptr);
        std::string const address = body->subscriptionReference.address.getUTF8();
        CHECK(address.rfind("http://192.0.2.7:8080/onvif/pull_point?id=", 0) == 0);
        // The fixed part of the address, up to and including "?id=", is 42 characters long, which
        // leaves 32 for the identifier.
        CHECK_EQUAL(42u + 32u, address.size());

        // Raised before the pull, and nothing raises motion during it. The one message that
        // arrives must therefore have been queued by the subscription.
        cameras.raise(dvr::US("cam1"), true);
        // The address from the creation goes in as the request's destination, and this is what
        // names the subscription. The later PullMessages, Renew and Unsubscribe requests do the
        // same.
        std::unique_ptr<SOAPEnvelope> const pulled =
            ask("PullMessages", events, "<Timeout>PT5S</Timeout><MessageLimit>10</MessageLimit>", address);
        auto const* pull = bodyOf<PullMessagesResponseBody>(pulled.get());
        REQUIRE CHECK(pull != nullptr);
        CHECK_EQUAL(1u, pull->messages.size());

        // Another login does not find it.
        recorder.login = "bert";
        // The other login gets the same fault as a request for a subscription that has ended, as
        // at the end of this test. The answer does not reveal that the subscription exists.
        CHECK_EQUAL(ONVIFSubcode::OperationProhibited,
                    faultOf(ask("PullMessages", events, "<MessageLimit>10</MessageLimit>", address).get()));
        recorder.login = "anna";

        // Renew and Unsubscribe belong to the WS-BaseNotification namespace, not to the ONVIF
        // event namespace. They still have to reach the same event answers and find the
        // subscription made above.
        char const wsnt[] = "http://docs.oasis-open.org/wsn/b-2";
        std::unique_ptr<SOAPEnvelope> const renewed =
            ask("Renew", wsnt, "<TerminationTime>PT60S</TerminationTime>", address);
        CHECK(renewed && renewed->fault() == nullptr);
        CHECK_EQUAL(WSActionHeader::RenewResponse, dynamic_cast<WSEnvelope const&>(*renewed).action());
        std::unique_ptr<SOAPEnvelope> const ended = ask("Unsubscribe", wsnt, "", address);
        CHECK_EQUAL(WSActionHeader::UnsubscribeResponse, dynamic_cast<WSEnvelope const&>(*ended).action());
        CHECK_EQUAL(0u, responder.events().subscriptions());
        CHECK_EQUAL(ONVIFSubcode::OperationProhibited, faultOf(ask("Unsubscribe", wsnt, "", address).get()));
    }

    TEST_FIXTURE(AnswersFixture, ASixthSubscriptionIsRefusedUntilOneEnds)
    {
        // Keeps the address of the newest subscription, so that one can be ended later to free a
        // place.
        std::string last;
        for (std::size_t i = 0; i < dvr::ONVIFEventAnswers::sc_maxSubscriptions; ++i) {
            std::unique_ptr<SOAPEnvelope> const created = ask("CreatePullPointSubscription", events);
            auto const* body = bodyOf<CreatePullPointSubscriptionResponseBody>(created.get());
            REQUIRE CHECK(body != nullptr);
            last = body->subscriptionReference.address.getUTF8();
        }
        std::unique_ptr<SOAPEnvelope> const refused = ask("CreatePullPointSubscription", events);
        REQUIRE CHECK(refused && refused->fault() != nullptr);
        // The fault is recognised by its name in the written XML, which is what a client sees. The
        // subcode alone would not show which fault it is.
        CHECK(refused->toXml().getUTF8().find("UnableToCreatePullPointFault") != std::string::npos);
        ask("Unsubscribe", "http://docs.oasis-open.org/wsn/b-2", "", last);
        // Ending a single subscription is enough: the count is back below the limit and the next
        // creation succeeds.
        std::unique_ptr<SOAPEnvelope> const again = ask("CreatePullPointSubscription", events);
        CHECK(bodyOf<CreatePullPointSubscriptionResponseBody>(again.get()) != nullptr);
    }

    // The folder imitates the Linux layout with one directory per interface and an "address" file
    // in each. A missing folder and a folder without a usable interface both give the all-zero
    // address rather than an error. The address of ppp0 is well formed, yet the interface is
    // passed over.
    TEST(TheHardwareAddressIsTheFirstRealInterfacesOne)
    {
        dvr::testing::TempFolder const folder;
        auto add = [&folder](char const* name, char const* address) {
            std::filesystem::create_directories(folder.path() / name);
            // The line ends in a newline, as in the system's own files, and the expected results
            // show that it is stripped. The temporary stream closes at the end of the statement,
            // so the file is complete before it is read.
            std::ofstream(folder.path() / name / "address") << address << "\n";
        };
        std::string const root = folder.path().string();
        CHECK_EQUAL("00:00:00:00:00:00", dvr::hostMacAddress(root + "/missing").getUTF8());
        add("lo", "00:00:00:00:00:00");
        add("ppp0", "02:11:22:33:44:55");
        CHECK_EQUAL("00:00:00:00:00:00", dvr::hostMacAddress(root).getUTF8());
        add("dummy0", "00:00:00:12:34:56");
        add("eth1", "garbage");
        add("eth2", "AA:BB:CC:0D:0E:0F");
        add("eth3", "02:00:00:00:00:03");
        // The address starting with three zero bytes and the unreadable one are passed over. Both
        // eth2 and eth3 are usable; eth2 wins, and its capitals come back in lower case.
        CHECK_EQUAL("aa:bb:cc:0d:0e:0f", dvr::hostMacAddress(root).getUTF8());
    }
}
