// Tests of what the daemon says on its standard output: the start banner's lines, and the notices of
// network cameras that cannot be reached, said once per outage and once when the camera is back.
#include "app/start_banner.h"

#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <string>
#include <vector>

namespace {

// Each line gets its own newline, the last one too, so a whole list compares as one text and an
// empty list becomes empty text, which is how a silent step is expected.
std::string joined(std::vector<std::string> const& lines)
{
    std::string text;
    for (std::string const& line : lines)
        text += line + "\n";
    return text;
}

} // namespace

SUITE(StartBanner)
{
    TEST(TheBannerNamesEachServedAddressTheLogAndHowToStop)
    {
        // The third member decides the remark about every other address: true for web, which gets
        // it, false for RTSP, which does not.
        std::vector<dvr::ServedAddress> const served = {
            {dvr::US("web"), dvr::US("http://127.0.0.1:8080/"), true},
            {dvr::US("RTSP"), dvr::US("rtsp://192.0.2.4:8554/"), false},
        };
        // Labels are padded so that the values start in one column. The process number 42 must
        // appear in both the first and the last line.
        CHECK_EQUAL("Vorelt 1.0 is running (process 42).\n"
                    "  web:                http://127.0.0.1:8080/ (and every other address of this host)\n"
                    "  RTSP:               rtsp://192.0.2.4:8554/\n"
                    "  log file:           /home/v/Vorelt/vorelt.log\n"
                    "Stop it with Ctrl-C, or with \"kill 42\" (SIGTERM).\n",
                    joined(dvr::startBannerLines(dvr::US("Vorelt 1.0"), served, dvr::US("/home/v/Vorelt/vorelt.log"),
                                                 true, 42)));
        // With no addresses and the flag false, just two fragments are searched for, so the rest
        // of this banner's wording is not fixed here.
        std::string const none = joined(dvr::startBannerLines(dvr::US("Vorelt 1.0"), {}, dvr::US("/l.log"), false, 7));
        CHECK(none.find("It serves nothing") != std::string::npos);
        CHECK(none.find("No user exists yet: only this host gets in") != std::string::npos);
    }

    TEST(AnUnreachableCameraIsSaidOnceAfterItsGraceAndAgainWhenItIsBack)
    {
        using Camera = dvr::CameraReachNotices::Camera;
        std::int64_t const grace = dvr::CameraReachNotices::unreachableAfterSeconds;
        Camera const down{dvr::US("c1"), dvr::US("Gate"), false, dvr::US("Could not open stream.")};
        Camera up = down;
        up.connected = true;
        // Name equal to id and no error text: the expected notice then omits both the bracketed id
        // and the colon with its reason.
        Camera const other{dvr::US("c2"), dvr::US("c2"), false, dvr::UString()};
        std::string const said =
            "Camera \"Gate\" (c1) cannot be reached: Could not open stream. (the log has each attempt).";
        // Steps build on each other, so their order matters. The outage first seen at 100 is
        // silent at 100 + grace - 1 and reported at exactly 100 + grace. Camera c2, absent after
        // that step, starts a fresh grace at 200 + 10 * grace.
        struct Step {
            std::int64_t at;
            std::vector<Camera> cameras;
            std::vector<std::string> lines;
        } const steps[] = {
            {100, {down}, {}},
            {100 + grace - 1, {down}, {}},
            {100 + grace, {down, other}, {said}},
            {100 + grace + 1, {down}, {}},
            {100 + 10 * grace, {down}, {}},
            {100 + 10 * grace + 1, {up}, {"Camera \"Gate\" (c1) is connected again."}},
            {100 + 10 * grace + 2, {up}, {}},
            // A new outage is said again after its own grace; a camera gone from the list is forgotten.
            {200 + 10 * grace, {down, other}, {}},
            {200 + 11 * grace, {down, other}, {said, "Camera \"c2\" cannot be reached (the log has each attempt)."}},
            {200 + 11 * grace + 1, {}, {}},
            {200 + 11 * grace + 2, {down}, {}},
        };
        // One object serves all steps, because it must remember earlier outages and notices.
        dvr::CameraReachNotices notices;
        for (Step const& step : steps)
            CHECK_CASE_EQUAL(std::to_string(step.at), joined(step.lines), joined(notices.check(step.cameras, step.at)));
    }
}
