// The live page and the multiplexer in Debian's Chromium at 1280 x 800 (tests/browser/live.js,
// playwright-core) against the daemon with "requireauth" on: a user who may watch logs in through the
// login window and sees the multiplexer's tiles fill with base64 pictures under the camera's name and
// the live page's with binary ones, the status and the icons of the playback buttons, seeks with the
// page's date field into the past and plays the recording there, sees "No recording" for a time
// before any recording, opens the save video dialog inside the window, exports a clip at 352 x 288,
// sees the progress dialog turn into the completion notice, downloads the clip through its link and
// has ffprobe read its size and its duration, and sees an "event text" as a toast; the playback is
// logged as "Watched recordings" from "Web"; a user without the live right gets the no-rights dialog
// and no picture. The pages' screenshots go to "screenshots/live" in the test's working folder.
#include "live_recorder.h"

#include <UnitTest++/UnitTestPP.h>

#include <cstdio>
#include <filesystem>
#include <string>

using dvr::e2e::LiveRecorder;

SUITE(DaemonBrowserLive)
{
    TEST(ABrowserWatchesTheTilesSeeksExportsAClipAndSeesEventToasts)
    {
        LiveRecorder recorder;
        if (!recorder.skipReason().empty()) {
            std::printf("Daemon browser live test skipped: %s\n", recorder.skipReason().c_str());
            return;
        }
        REQUIRE CHECK(recorder.started());
        std::string const script = "timeout 450 node " VORELT_BROWSER_DIR "/live.js ";
        std::string const port = std::to_string(recorder.port());

        int status = -1;
        std::string const shots = (std::filesystem::current_path() / "screenshots" / "live").string();
        std::string const watched =
            recorder.runUntilReadyThenPost(script + "watch " + port + " watch Watch-Pass1 " + LiveRecorder::camera +
                                               " '" + LiveRecorder::cameraLabel + "' '" + shots + "'",
                                           "door_opened_now", status);
        std::printf("%s", watched.c_str());
        CHECK_EQUAL(0, status);
        CHECK(watched.find("OK the live tiles get pictures from binary frames") != std::string::npos);
        CHECK(watched.find("OK an event text becomes a toast") != std::string::npos);
        CHECK(watched.find("OK the downloaded clip is 352x288 and lasts the chosen seconds by ffprobe") !=
              std::string::npos);
        CHECK(watched.find("FAIL") == std::string::npos);
        for (char const* shot :
             {"multiplexer.png", "live.png", "playback.png", "norecording.png", "clipdialog.png", "clipprogress.png"})
            CHECK(std::filesystem::is_regular_file(std::filesystem::path(shots) / shot) &&
                  std::filesystem::file_size(std::filesystem::path(shots) / shot) > 0);

        std::string const refused =
            dvr::e2e::shellOutput(script + "norights " + port + " peek Peek-Pass1 2>&1", 120, &status);
        std::printf("%s", refused.c_str());
        CHECK_EQUAL(0, status);

        std::string const logged =
            dvr::e2e::shellOutput("sqlite3 " + recorder.userLog().string() +
                                      " 'SELECT count(*) FROM UserLog WHERE action = 3 AND actionsource = 3'",
                                  30);
        CHECK_EQUAL("1\n", logged);
        CHECK_EQUAL(1, recorder.stop());
        if (UnitTest::CurrentTest::Results()->GetFailureCount() > 0)
            std::printf("%s", dvr::e2e::shellOutput("tail -n 100 " + recorder.daemon().logFile().string(), 10).c_str());
    }
}
