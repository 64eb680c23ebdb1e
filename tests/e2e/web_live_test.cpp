// The live view in the browser's protocol against the daemon, spoken by a WebSocket client
// (web_live_client.py, Debian's python3-websockets): a camera on the local GStreamer source is
// recorded; an administrator's view page and picture connection get live tiles in binary and
// base64, seek into the past and play the recording there, export a clip that ffprobe reads, and
// go live again, which logs "Watched recordings" from "Web"; a user of a group with the live right
// gets the view, one without it only the no-rights dialog, and no picture connection opens for
// another user's view page or for none; an "event text" line reaches the notifications.
#include "live_recorder.h"

#include <UnitTest++/UnitTestPP.h>

#include <cstdio>
#include <string>

using dvr::e2e::LiveRecorder;

namespace {

std::string const client = std::string(VORELT_E2E_SOURCE_DIR) + "/web_live_client.py";

// Runs the client in a mode; its output, with its exit status through status.
std::string runClient(std::string const& arguments, int seconds, int& status)
{
    return dvr::e2e::shellOutput("/usr/bin/python3 " + client + " " + arguments, seconds, &status);
}

bool hasText(std::string const& text, std::string const& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

SUITE(DaemonWebLive)
{
    TEST(AWebSocketClientWatchesLiveAndRecordedPicturesExportsAClipAndHearsEvents)
    {
        if (!dvr::e2e::runShell("/usr/bin/python3 -c 'import websockets'")) {
            std::printf("Daemon web live test skipped: python3-websockets is missing\n");
            return;
        }
        LiveRecorder recorder;
        if (!recorder.skipReason().empty()) {
            std::printf("Daemon web live test skipped: %s\n", recorder.skipReason().c_str());
            return;
        }
        REQUIRE CHECK(recorder.started());

        int status = -1;
        std::string const common =
            "--port " + std::to_string(recorder.port()) + " --camera " + LiveRecorder::camera;
        std::string const view =
            runClient("view " + common + " --login admin:Adm1n-Pass --other watch:Watch-Pass1 --seek-back 15", 400, status);
        std::printf("%s", view.c_str());
        CHECK_EQUAL(0, status);
        CHECK(hasText(view, "OK a live tile gets a JPEG in a binary frame"));
        CHECK(hasText(view, "OK ffprobe reads the downloaded clip"));

        std::string const refused = runClient("refusal " + common + " --login peek:Peek-Pass1", 60, status);
        std::printf("%s", refused.c_str());
        CHECK_EQUAL(0, status);

        // The notifications page hears an event that the console posts.
        std::string const heard = recorder.runUntilReadyThenPost(
            "/usr/bin/python3 " + client + " notifications " + common + " --login watch:Watch-Pass1 --text door_opened_now",
            "door_opened_now", status);
        std::printf("%s", heard.c_str());
        CHECK_EQUAL(0, status);
        CHECK(hasText(heard, "OK an event text becomes a notification"));
        // The administrator may read plates: the plate comes before the text.
        std::string const heardAll = recorder.runUntilReadyThenPost(
            "/usr/bin/python3 " + client + " notifications " + common +
                " --login admin:Adm1n-Pass --text door_opened_now --expect-plate",
            "door_opened_now", status);
        std::printf("%s", heardAll.c_str());
        CHECK_EQUAL(0, status);

        // The playback was logged for the administrator, from the web.
        std::string const watched = dvr::e2e::shellOutput(
            "sqlite3 " + recorder.userLog().string() +
                " 'SELECT count(*) FROM UserLog WHERE action = 3 AND actionsource = 3'",
            30);
        CHECK_EQUAL("1\n", watched);

        CHECK_EQUAL(1, recorder.stop());
        if (UnitTest::CurrentTest::Results()->GetFailureCount() > 0)
            std::printf("%s", dvr::e2e::shellOutput("tail -n 150 " + recorder.daemon().logFile().string(), 10).c_str());
    }
}
