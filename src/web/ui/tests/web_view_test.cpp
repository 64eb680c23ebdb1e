// The live view page over loopback, with a login that holds every right and no cameras: what it
// sends on opening, the browser messages it consumes without an answer, and the answers to the
// cameras, state, playback, clip export and RTSP stream messages.
#include "web/ui/web_view.h"

#include "page_client.h"
#include "view_client.h"

#include "objects/tests/core_services_fake.h"

#include <UnitTest++/UnitTestPP.h>
#include <json/json.h>

#include <ctime>
#include <memory>
#include <string>

using page_testing::readMessage;
using page_testing::textFrame;

namespace {

// Every right is granted.
class AllRights : public objects_fixture::CoreServicesFake {
public:
    bool hasRights(dvr::UString const&) override { return true; }
    bool hasCamRights(dvr::UString const&) override { return true; }
};

struct ViewFixture : page_testing::ViewClient {
    ViewFixture() { page = open<WebView>("/webview", dvr::LoginState()); }

    dvr::Installed<dvr::CoreServices, AllRights> core;
};

} // namespace

SUITE(WebView)
{
    TEST_FIXTURE(ViewFixture, OpeningTellsTheIdTheLocalisationsAndTheLiveMenu)
    {
        REQUIRE CHECK(opened);
        int id = 0;
        REQUIRE CHECK(readOpening(id));
        CHECK_EQUAL(page->viewId(), id);
        CHECK(id > 0);
    }

    TEST_FIXTURE(ViewFixture, MessagesWithoutAnAnswerAreConsumedAndTheRestAnswered)
    {
        REQUIRE CHECK(opened);
        int id = 0;
        REQUIRE CHECK(readOpening(id));
        // Consumed without an answer: an unknown "get", "cameras" that is not an array, a clip
        // export without cameras; the "id" after them shows that nothing came before it.
        view("get", "bogus");
        view("set", "cameras", R"({"uuid":"x"})");
        view("cmd", "createclip", R"({"begin":10,"end":20,"cameras":[]})");
        view("get", "id");
        Json::Value message = next();
        CHECK_EQUAL("id", message["type"].asString());

        // An empty camera list: the cameras (none), then the state, live.
        view("set", "cameras", "[]");
        message = next();
        CHECK_EQUAL("cameras", message["type"].asString());
        CHECK_EQUAL(0u, message["cameras"].size());
        message = next();
        CHECK_EQUAL("state", message["type"].asString());
        CHECK_EQUAL(2147483647, message["speed"].asInt());
        CHECK_EQUAL(0, message["rtspport"].asInt());

        // A seek into the past while live plays there, and says so; a seek into the future is live.
        view("cmd", "seekto", std::to_string((std::time(nullptr) - 60) * 1000));
        message = next();
        CHECK_EQUAL("state", message["type"].asString());
        CHECK_EQUAL(1, message["speed"].asInt());
        CHECK_EQUAL("1x", message["state"].asString());
        view("cmd", "seekto", std::to_string((std::time(nullptr) + 60) * 1000));
        message = next();
        CHECK_EQUAL(2147483647, message["speed"].asInt());

        // Fast forward while live stays live; stop pauses.
        view("cmd", "fastforward");
        message = next();
        CHECK_EQUAL(2147483647, message["speed"].asInt());
        view("cmd", "stop");
        message = next();
        CHECK_EQUAL("state", message["type"].asString());
        CHECK_EQUAL(0, message["speed"].asInt());

        // A clip export whose range ends before it begins gets the negative notice.
        view("cmd", "createclip", R"({"begin":20,"end":10,"cameras":["x"]})");
        message = next();
        CHECK_EQUAL("notification", message["type"].asString());
        CHECK_EQUAL("-1", message["message"]["type"].asString());
        CHECK(message["message"]["text"].asString().find("Invalid time range") != std::string::npos);
    }

    TEST_FIXTURE(ViewFixture, RtspCommandsAreAnsweredOnlyWhenEveryCommandFoundItsStream)
    {
        REQUIRE CHECK(opened);
        int id = 0;
        REQUIRE CHECK(readOpening(id));
        // No stream is set up on this view: a list naming one gets no "state", nor does a value that
        // is not a list; an empty list is carried out and answered.
        view("set", "rtspcommands", R"({"command":"disable","stream":"s1"})");
        view("set", "rtspcommands", R"([{"command":"disable","stream":"s1"},{"command":"switch","stream":""}])");
        view("set", "rtspcommands", R"([{"command":"switch"}])");
        CHECK(upToId().empty());
        view("set", "rtspcommands", "[]");
        Json::Value const state = next();
        CHECK_EQUAL("state", state["type"].asString());
    }
}
