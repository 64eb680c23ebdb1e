// The live view's command helpers: member reading, merging of queued commands and the zoom steps.
#include "web/ui/web_view_commands.h"

#include "playback/timeline.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTest++.h>

#include <json/reader.h>

#include <cmath>
#include <deque>
#include <limits>
#include <string>
#include <vector>

namespace {

// Feeds the command helpers with small JSON messages and compares what they read, merge or
// compute. Messages are either parsed from text or built in the shape a page sends. The merge test
// keeps its own queue and appends a message only when the helper asks for it, so the final queue
// shows both what was folded together and in which order the rest stands. The zoom test takes its
// expected ratios from the timeline's own scale conversion.
Json::Value parse(std::string const& text)
{
    Json::Value value;
    Json::Reader reader;
    // The reader's default settings accept a bare number or string as a whole document, which the
    // inputs "17" and "text" below rely on.
    reader.parse(text, value);
    return value;
}

Json::Value command(char const* what, Json::Value arg)
{
    Json::Value message(Json::objectValue);
    message["messagetype"] = "view";
    message["type"] = "cmd";
    message["what"] = what;
    // A null argument leaves "arg1" out altogether instead of sending it as null; "play" is built
    // that way.
    if (!arg.isNull())
        message["arg1"] = arg;
    return message;
}

} // namespace

SUITE(WebViewCommands)
{
    // Text is read up to the first character that is no digit, after leading blanks: "12abc" gives
    // 12. A number counts only when it is whole and fits an int, so 3.0 gives 3, while 1.5 and
    // 3000000000 give 0 without rounding or clamping.
    TEST(ToIntReadsIntegersAndDecimalTextAndNothingElse)
    {
        struct Case {
            char const* json;
            int expected;
        } const cases[] = {
            {"12", 12},      {"-7", -7},       {"\"2000\"", 2000}, {"\"12abc\"", 12}, {"\"abc\"", 0},
            {"true", 0},     {"null", 0},      {"[1]", 0},         {"{}", 0},         {"3.0", 3},
            {"1.5", 0},      {"3000000000", 0}, {"\" 42\"", 42},
        };
        for (Case const& c : cases) {
            Json::Value const wrapped = parse(std::string("{\"v\":") + c.json + "}");
            CHECK_CASE_EQUAL(c.json, c.expected, dvr::toInt(wrapped["v"]));
        }
    }

    TEST(TypeAndWhatAreReadAsTextsOfAnObjectOnly)
    {
        CHECK(dvr::hasTypeAndWhat(parse(R"({"type":"cmd","what":"play"})"), dvr::US("cmd"), dvr::US("play")));
        CHECK(!dvr::hasTypeAndWhat(parse(R"({"type":"cmd","what":"Play"})"), dvr::US("cmd"), dvr::US("play")));
        // A missing "what" reads as an empty text and so matches the empty one asked for.
        CHECK(dvr::hasTypeAndWhat(parse(R"({"type":"get"})"), dvr::US("get"), dvr::UString()));
        CHECK(!dvr::hasTypeAndWhat(parse(R"({"type":1,"what":"play"})"), dvr::US("cmd"), dvr::US("play")));
        // Even with two empty texts asked for, a message that is no object does not match.
        CHECK(!dvr::hasTypeAndWhat(parse(R"([1,2])"), dvr::UString(), dvr::UString()));
        CHECK(!dvr::hasTypeAndWhat(parse(R"("text")"), dvr::UString(), dvr::UString()));
    }

    TEST(ABurstOfSeeksKeepsTheNewestAndZoomsAndStepsAreSummed)
    {
        std::deque<Json::Value> queue;
        // A true result means the message still has to be queued; false means it was merged into
        // one already there.
        auto offer = [&](Json::Value const& message) {
            if (dvr::mergeQueuedCommand(queue, message))
                queue.push_back(message);
        };
        offer(command("seekto", 1000));
        offer(command("zoomtimeline", 1));
        offer(command("play", Json::Value()));
        // The newest seek takes its place at the end and the older one goes, so 3000 ends up
        // behind the steps. Sums stay where their first command stood: the zooms 1, 1 and "1"
        // become 3 ahead of "play".
        offer(command("seekto", 2000));
        offer(command("zoomtimeline", 1));
        offer(command("zoomtimeline", "1"));
        offer(command("stepfw", 2));
        offer(command("stepbw", 1));
        // Added to the "stepfw" of 2 across the "stepbw" in between, leaving 1. The two directions
        // are not set off against each other.
        offer(command("stepfw", -1));
        offer(command("seekto", 3000));
        offer(parse("17"));

        std::vector<std::string> kinds;
        for (Json::Value const& queued : queue)
            kinds.push_back(queued.isObject() ? queued["what"].asString() : "17");
        std::vector<std::string> const expected{"zoomtimeline", "play", "stepfw", "stepbw", "seekto", "17"};
        CHECK(kinds == expected);
        CHECK_EQUAL(3, queue[0]["arg1"].asInt());
        CHECK_EQUAL(1, queue[2]["arg1"].asInt());
        CHECK_EQUAL(1, queue[3]["arg1"].asInt());
        CHECK_EQUAL(3000, queue[4]["arg1"].asInt());

        // Sums a browser drives past an int stay at its bounds.
        queue.clear();
        offer(command("zoomtimeline", std::numeric_limits<int>::max()));
        offer(command("zoomtimeline", 5));
        offer(command("stepbw", std::numeric_limits<int>::min()));
        offer(command("stepbw", -1));
        CHECK_EQUAL(std::numeric_limits<int>::max(), queue[0]["arg1"].asInt());
        CHECK_EQUAL(std::numeric_limits<int>::min(), queue[1]["arg1"].asInt());
    }

    // Zooming in adds 0.8 a step up to 4.1, zooming out subtracts it down to 0.2: 3.0 and five
    // steps in would be 7.0 and stops at 4.1. A scale already past the bound, such as 4.2 going
    // in, gives no zoom, and its scaleAfter is not looked at.
    TEST(ZoomStepsOf0Point8StopAtTheBounds)
    {
        struct Case {
            float scale;
            unsigned steps;
            bool in;
            bool moves;
            double scaleAfter;
        } const cases[] = {
            {3.0F, 0, true, true, 3.0},       {3.0F, 1, true, true, 3.8},  {3.0F, 5, true, true, 4.1},
            {4.1F, 1, true, true, 4.1},       {4.2F, 1, true, false, 0},   {3.0F, 0, false, true, 3.0},
            {3.0F, 2, false, true, 1.4},      {3.0F, 9, false, true, 0.2}, {0.2F, 1, false, true, 0.2},
            {0.1F, 1, false, false, 0},
        };
        for (Case const& c : cases) {
            std::optional<dvr::TimelineZoom> const zoom = dvr::zoomTimelineScale(c.scale, c.steps, c.in);
            CHECK_EQUAL(c.moves, zoom.has_value());
            if (!zoom)
                continue;
            CHECK_CLOSE(c.scaleAfter, zoom->scale, 1e-5);
            // The ratio is the old span over the new one, above 1 when zooming in. The tolerance
            // is scaled by the expected value because ratios over several steps differ widely in
            // size.
            double const expectedRatio =
                convertScaleToSeconds(c.scale) / convertScaleToSeconds(static_cast<float>(c.scaleAfter));
            CHECK_CLOSE(expectedRatio, zoom->ratio, expectedRatio * 1e-5);
        }
        // At the bound the stored float lies just inside the double bound: a ratio of 1, not none.
        CHECK_CLOSE(1.0, dvr::zoomTimelineScale(static_cast<float>(4.1), 1, true)->ratio, 1e-9);
        // One step changes the span by about 4.47.
        CHECK_CLOSE(4.465, dvr::zoomTimelineScale(3.0F, 1, true)->ratio, 1e-3);
    }
}
