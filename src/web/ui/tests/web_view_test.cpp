// The live view page over loopback, with a login that holds every right and no cameras: what it
// sends on opening, the browser messages it consumes without an answer, and the answers to the
// cameras, state, playback and clip export messages.
#include "web/ui/web_view.h"

#include "page_client.h"

#include "objects/tests/core_services_fake.h"

#include <UnitTest++/UnitTestPP.h>
#include <json/json.h>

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

struct ViewFixture : page_testing::PageClient {
    ViewFixture() { page = open<WebView>("/webview", dvr::LoginState()); }
    ~ViewFixture()
    {
        if (page)
            page->end();
    }

    void view(std::string const& type, std::string const& what, std::string const& arg1 = "")
    {
        client.write(textFrame(R"({"messagetype":"view","type":")" + type + R"(","what":")" + what + R"(")" +
                               (arg1.empty() ? "" : R"(,"arg1":)" + arg1) + "}"));
    }
    // The next flat view message (skipping the ticks' "time" messages), or the next interactive-page
    // message ("command", "notification") when that comes first; null when the connection ended.
    Json::Value next()
    {
        for (Json::Value message = readMessage(client); !message.isNull(); message = readMessage(client))
            if (message["type"] != "time" && message["type"] != "timelineupdate")
                return message;
        return Json::Value();
    }
    // Skips the opening up to the live menu; its "id" message's id through id.
    bool readOpening(int& id)
    {
        for (Json::Value message = next(); !message.isNull(); message = next()) {
            if (message["type"] == "id")
                id = message["id"].asInt();
            if (message["type"] == "menu" && message.isMember("xml"))
                return true;
        }
        return false;
    }

    dvr::Installed<dvr::CoreServices, AllRights> core;
    std::unique_ptr<WebView> page;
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
}
