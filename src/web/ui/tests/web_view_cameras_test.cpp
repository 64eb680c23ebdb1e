// The live view page against a real core with two cameras, for a user whose group shows him one or
// both: PTZ messages reaching the camera as dome commands under the page's login, the status and
// audio reports of the shown cameras, and the RTSP commands on the view streams that RTSP clients
// set up on the page's published view, and the page's playback cameras resting while it is live.
#include "web/ui/web_view.h"

#include "camera_core_fixture.h"
#include "view_client.h"

#include "cameras/playback_camera.h"
#include "devices/camera_audio.h"
#include "objects/setting_set.h"
#include "playback/view.h"
#include "rtspserver/rtsp_server_device.h"
#include "rtspserver/view_media.h"
#include "testing/eventually.h"
#include "web/tests/loopback_peer.h"

#include <UnitTest++/UnitTestPP.h>
#include <json/json.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

dvrDevice* makeLoopbackRtspServer(char const*, void*)
{
    auto* const device = new RTSPServerDevice;
    device->getSettingSet()->setIn(dvr::US("port"), 0);
    device->getSettingSet()->setIn(dvr::US("requireauth"), 0);
    return device;
}

// Bob, whose group grants "c_live" and shows him the camera "front" (or both cameras), on a view
// page of his, opened; optionally with the core's RTSP server running on a free loopback port first.
struct CameraViewFixture : camera_core_fixture::CameraCore, page_testing::ViewClient {
    explicit CameraViewFixture(bool bothCameras = false, bool rtspServer = false)
    {
        if (rtspServer) {
            RTSPServerDevice::setBindAddress("127.0.0.1");
            deviceTypes.push_back({0, "rtspserver", "RTSP server", makeLoopbackRtspServer, nullptr, nullptr,
                                   dvr::Cameraness::NotCamera, dvr::DeviceCategory::Service});
            rtsp = makeDevice("rtspserver").dynamicCast<RTSPServerDevice>();
        }
        std::string const cameras = front->getName().getUTF8() + (bothCameras ? "," + yard->getName().getUTF8() : "");
        dvrSharedObject<dvrUser> const bob = addViewer("bob", {"c_live"}, cameras);
        page = open<WebView>("/webview", loginOf(bob));
        int id = 0;
        opened = opened && readOpening(id);
    }
    ~CameraViewFixture() { RTSPServerDevice::setBindAddress("0.0.0.0"); }
    void setBobs(std::string const& right, char const* value) { setGroup(*groups["bob"], right, "int", value); }

    dvrSharedObject<RTSPServerDevice> rtsp;
};

struct BothCamerasViewFixture : CameraViewFixture {
    BothCamerasViewFixture() : CameraViewFixture(true) {}
};

// An RTSP client of the page's published view: one connection, one session.
class ViewStreamClient {
public:
    ViewStreamClient(int port, std::string url) : m_client(port), m_url(std::move(url)) {}

    // SETUP of the view's video; false when the server refused it.
    bool setUp()
    {
        m_client.write("SETUP " + m_url +
                       " RTSP/1.0\r\nCSeq: 1\r\nTransport: RTP/AVP;unicast;client_port=40100-40101\r\n\r\n");
        std::string const head = m_client.head();
        std::size_t const at = head.find("Session: ");
        if (head.rfind("RTSP/1.0 200", 0) != 0 || at == std::string::npos)
            return false;
        m_session = head.substr(at + 9, head.find_first_of(";\r", at) - at - 9);
        return true;
    }
    // The server's number of the session set up.
    unsigned session() const { return static_cast<unsigned>(std::stoul(m_session, nullptr, 16)); }
    bool tearDown()
    {
        m_client.write("TEARDOWN " + m_url + " RTSP/1.0\r\nCSeq: 2\r\nSession: " + m_session + "\r\n\r\n");
        return m_client.head().rfind("RTSP/1.0 200", 0) == 0;
    }

private:
    web_testing::RawClient m_client;
    std::string const m_url;
    std::string m_session;
};

struct RtspViewFixture : CameraViewFixture {
    RtspViewFixture() : CameraViewFixture(false, true) {}

    // The view stream with that stream id of the page's published view.
    std::string streamUrl(char const* streamId) const
    {
        return "rtsp://127.0.0.1:" + std::to_string(rtsp->port()) + "/view/" + std::to_string(page->viewId()) +
               "?streamId=" + streamId;
    }
    // Whether the commands were all carried out: the page answers them with its state.
    bool answered(std::string const& commands)
    {
        view("set", "rtspcommands", commands);
        std::vector<Json::Value> const before = upToId();
        return before.size() == 1 && before[0]["type"] == "state";
    }
};

// The "cameras" array of the browser naming the cameras.
std::string cameraList(std::vector<dvrSharedObject<dvrCamera>> const& cameras)
{
    std::string list = "[";
    for (dvrSharedObject<dvrCamera> const& camera : cameras)
        list += (list.size() > 1 ? "," : "") + std::string(R"({"uuid":")") + camera->getName().getUTF8() + R"("})";
    return list + "]";
}

} // namespace

SUITE(WebViewCameras)
{
    // The view's PTZ message becomes the dome command "<camera> ptz <x> <y> <z>", five parameters, run
    // under the page's login: the camera's own check wants "c_ptz", and a camera the login may not
    // see is not steered at all.
    TEST_FIXTURE(CameraViewFixture, PtzReachesACameraTheLoginMaySteerAsADomeCommand)
    {
        REQUIRE CHECK(opened);
        std::string const name = front->getName().getUTF8();
        auto const ptz = [this](std::string const& camera, std::string const& rest) {
            view("cmd", "ptz", R"({"camera":")" + camera + "\"" + rest + "}");
        };
        // Without "c_ptz" the camera refuses.
        setBobs("c_ptz", "0");
        ptz(name, R"(,"x":5,"y":-3,"z":2)");
        CHECK(upToId().empty());
        CHECK(steered(front).domeLines().empty());

        setBobs("c_ptz", "1");
        ptz(name, R"(,"x":5,"y":-3,"z":2)");
        // A camera text that would split into more parameters, a message without an object, and a
        // camera Bob may not see are refused; missing coordinates count as 0.
        ptz(name + " ptz 9 9", R"(,"x":1)");
        ptz(name + "\n", R"(,"x":1)");
        view("cmd", "ptz", "\"" + name + "\"");
        ptz(yard->getName().getUTF8(), R"(,"x":1,"y":1,"z":1)");
        ptz(name, "");
        // The page sends nothing for them.
        CHECK(upToId().empty());
        std::vector<std::string> const expected{name + " ptz 5 -3 2", name + " ptz 0 0 0"};
        CHECK(steered(front).domeLines() == expected);
        CHECK(steered(yard).domeLines().empty());
    }

    // Live, the page sends the live cameras' pictures: its playback cameras hold their focus and size
    // requests but neither capture nor decode until the page plays recordings, and rest again live.
    TEST_FIXTURE(BothCamerasViewFixture, ThePagesPlaybackCamerasRestWhileItIsLive)
    {
        REQUIRE CHECK(opened);
        view("set", "cameras", cameraList({front, yard}));
        dvrSharedObject<dvrView> const shown = page->view();
        REQUIRE CHECK(shown);
        auto const capturing = [&shown] {
            std::size_t count = 0;
            for (dvrView::Camera const& camera : *shown->getCameras())
                if (auto const viewer = camera.dynamicCast<dvrCamera_viewer>(); viewer && viewer->isCapturing())
                    ++count;
            return count;
        };
        REQUIRE CHECK(
            dvr::testing::eventually("both cameras on the view", [&] { return shown->getCameras()->size() == 2; }));
        // The view takes a camera in before it rests it: each state is waited for, not assumed.
        auto const resting = [&shown](std::size_t count) { return shown->restingCameraCount() == count; };
        CHECK(dvr::testing::eventually("both resting while live", [&] { return resting(2); }));
        CHECK_EQUAL(0u, capturing());
        view("cmd", "stop");
        CHECK(dvr::testing::eventually("both capturing while paused", [&] { return capturing() == 2 && resting(0); }));
        view("cmd", "live");
        CHECK(dvr::testing::eventually("both resting live again", [&] { return capturing() == 0 && resting(2); }));
    }

    // Once a second while live: for each shown camera an "audiospectrum" (when its audio is set up
    // and it has a spectrum) and a "status"; "activecameras" narrows them to the cameras listed.
    TEST_FIXTURE(BothCamerasViewFixture, ReportsTellTheAudioAndStatusOfTheShownCameras)
    {
        REQUIRE CHECK(opened);
        for (auto const& [camera, audio] : {std::pair{front, 1}, std::pair{yard, 0}}) {
            dvrSettingSet& settings = *camera->getSettingSet();
            settings.setI(dvr::US("setupaudio"), audio);
            settings.setI(dvr::US("audio_lowfreq"), 100);
            settings.setI(dvr::US("audio_highfreq"), 4000);
            settings.setI(dvr::US("audio_sens"), 7);
            camera->audio().setAudioSpectrum({{0.5F, 0}, {1.25F, 1}});
        }
        std::string const frontName = front->getName().getUTF8();
        std::string const yardName = yard->getName().getUTF8();
        view("set", "showstatus", "true");
        view("set", "cameras", cameraList({front, yard}));
        // Reads the reports that follow the next "state" until the given camera's second status (a
        // whole round after the state); what each camera reported, in order, as "<kind> <camera>".
        auto const reportsAfterState = [this](std::string const& last, std::map<std::string, Json::Value>& audio) {
            std::vector<std::string> seen;
            bool afterState = false;
            int lastStatuses = 0;
            for (Json::Value message = next(); !message.isNull() && lastStatuses < 2; message = next()) {
                std::string const type = message["type"].asString();
                afterState |= type == "state";
                if (!afterState || (type != "status" && type != "audiospectrum"))
                    continue;
                std::string const camera = message["camera"].asString();
                seen.push_back(type + " " + camera);
                if (type == "audiospectrum")
                    audio[camera] = message["audio"];
                if (type == "status" && camera == last) {
                    CHECK(message["status"].isString());
                    ++lastStatuses;
                }
            }
            return seen;
        };
        std::map<std::string, Json::Value> audio;
        std::vector<std::string> const both = reportsAfterState(yardName, audio);
        std::vector<std::string> const round{"audiospectrum " + frontName, "status " + frontName, "status " + yardName};
        REQUIRE CHECK(both.size() >= 3);
        CHECK(std::vector<std::string>(both.end() - 3, both.end()) == round);
        CHECK_EQUAL(0u, audio.count(yardName));
        Json::Value const& spectrum = audio[frontName];
        CHECK_EQUAL("0.500000,1.250000", spectrum["spectrum"].asString());
        CHECK_EQUAL(100, spectrum["low"].asInt());
        CHECK_EQUAL(4000, spectrum["high"].asInt());
        CHECK_EQUAL(7, spectrum["sensitivity"].asInt());

        // Only "front" is active; the yard camera is still shown but no longer reported.
        view("set", "activecameras", "[\"" + frontName + "\",7]");
        std::vector<std::string> const narrowed = reportsAfterState(frontName, audio);
        CHECK(!narrowed.empty());
        for (std::string const& report : narrowed)
            CHECK(report.find(yardName) == std::string::npos);
    }

    // The page follows the view streams that RTSP clients set up on its view and drop, and carries
    // out a list of commands only while every command names one of them.
    TEST_FIXTURE(RtspViewFixture, RtspCommandsActOnTheStreamsSetUpOnTheView)
    {
        REQUIRE CHECK(opened);
        REQUIRE CHECK(rtsp && rtsp->port() != 0);
        view("get", "state");
        CHECK_EQUAL(int(rtsp->port()), next()["rtspport"].asInt());
        CHECK(!answered(R"([{"command":"disable","stream":"s1"}])"));

        ViewStreamClient first(rtsp->port(), streamUrl("s1"));
        ViewStreamClient second(rtsp->port(), streamUrl("s1"));
        ViewStreamClient other(rtsp->port(), streamUrl("s2"));
        REQUIRE CHECK(first.setUp() && second.setUp() && other.setUp());
        CHECK(dvr::testing::eventually("the page follows the streams", [this] {
            return answered(R"([{"command":"disable","stream":"s1"},{"command":"disable","stream":"s2"}])");
        }));
        // Of two streams with one id the first set up is switched; a switch without a camera shows
        // every camera of the view.
        VideoViewMediaSubsession* const streams[] = {rtsp->server()->videoSubsession(first.session()),
                                                     rtsp->server()->videoSubsession(second.session()),
                                                     rtsp->server()->videoSubsession(other.session())};
        REQUIRE CHECK(streams[0] != nullptr && streams[1] != nullptr && streams[2] != nullptr);
        streams[2]->setCamera(dvr::US("y"));
        CHECK(answered(R"([{"command":"switch","stream":"s1","camera":"x"},{"command":"switch","stream":"s2"},)"
                       R"({"command":"rewind","stream":"s2"}])"));
        CHECK_EQUAL("x", streams[0]->camera().getUTF8());
        CHECK_EQUAL("", streams[1]->camera().getUTF8());
        CHECK_EQUAL("", streams[2]->camera().getUTF8());
        // A command naming no stream stops the list: nothing after it, and no state.
        CHECK(!answered(R"([{"command":"disable","stream":"s3"},{"command":"disable","stream":"s1"}])"));
        CHECK(!answered(R"([{"command":"disable"}])"));

        // A session that ends takes its stream with it; the other stream of the same id remains.
        REQUIRE CHECK(other.tearDown());
        CHECK(dvr::testing::eventually("the ended stream is dropped",
                                       [this] { return !answered(R"([{"command":"disable","stream":"s2"}])"); }));
        CHECK(answered(R"([{"command":"disable","stream":"s1"}])"));
        REQUIRE CHECK(first.tearDown() && second.tearDown());
        CHECK(dvr::testing::eventually("every stream is dropped",
                                       [this] { return !answered(R"([{"command":"disable","stream":"s1"}])"); }));
    }
}
