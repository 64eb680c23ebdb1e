// The live view page against a real core with two cameras, for a user whose group shows him one or
// both: PTZ messages reaching the camera as dome commands under the page's login, and the status and
// audio reports of the shown cameras.
#include "web/ui/web_view.h"

#include "camera_core_fixture.h"
#include "view_client.h"

#include "devices/camera_audio.h"
#include "objects/setting_set.h"

#include <UnitTest++/UnitTestPP.h>
#include <json/json.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// Bob, whose group grants "c_live" and shows him the camera "front" (or both cameras), on a view
// page of his, opened.
struct CameraViewFixture : camera_core_fixture::CameraCore, page_testing::ViewClient {
    explicit CameraViewFixture(bool bothCameras = false)
    {
        std::string const cameras = front->getName().getUTF8() + (bothCameras ? "," + yard->getName().getUTF8() : "");
        dvrSharedObject<dvrUser> const bob = addViewer("bob", {"c_live"}, cameras);
        page = open<WebView>("/webview", loginOf(bob));
        int id = 0;
        opened = opened && readOpening(id);
    }
    void setBobs(std::string const& right, char const* value) { setGroup(*groups["bob"], right, "int", value); }
};

struct BothCamerasViewFixture : CameraViewFixture {
    BothCamerasViewFixture() : CameraViewFixture(true) {}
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
}
