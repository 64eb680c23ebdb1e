// The web view's playback control, zoom, state message and playback record, on a view without
// cameras (no core: no camera may be shown).
#include "web/ui/web_view_player.h"

#include "playback/view.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTest++.h>

#include <functional>
#include <string>

namespace {

// Drives a player without cameras through its commands and checks the playback state, the messages
// and the record session that result. The state is one number: the live value, 0 for paused,
// positive for forward speeds and negative for backward ones. Each test makes its own player,
// which starts live, and tests that need recordings first seek an hour back. The record test
// depends on the order of its calls, because a record is handed out once.
constexpr std::int32_t Live = dvrView::s_liveState;

// Counts back from the current whole second and passes 0 for the part below a second.
dvrTime secondsAgo(int seconds)
{
    return dvrTime(dvrTime::now().secs() - seconds, 0);
}

} // namespace

SUITE(WebViewPlayer)
{
    TEST(PlaybackStatesFollowTheCommands)
    {
        struct Case {
            char const* name;
            std::int32_t from;
            std::function<void(dvr::WebViewPlayer&)> command;
            std::int32_t to;
        } const cases[] = {
            {"stop", Live, [](auto& p) { p.stop(); }, 0},
            {"step forward 0 pauses", 3, [](auto& p) { p.stepForward(0); }, 0},
            {"step backward pauses", Live, [](auto& p) { p.stepBackward(2); }, 0},
            {"backwards", 0, [](auto& p) { p.playBackwards(); }, -1},
            {"rewind from live", Live, [](auto& p) { p.rewind(); }, -1},
            {"rewind from backward", -2, [](auto& p) { p.rewind(); }, -3},
            {"rewind from forward", 2, [](auto& p) { p.rewind(); }, -1},
            {"fast forward steps up", 2, [](auto& p) { p.fastForward(); }, 3},
            {"fast forward in live stays live", Live, [](auto& p) { p.fastForward(); }, Live},
            {"toggle pauses live", Live, [](auto& p) { p.togglePlayPause(); }, 0},
            {"toggle pauses forward", 2, [](auto& p) { p.togglePlayPause(); }, 0},
            {"a seek into the future goes live", 0, [](auto& p) { p.seekTo(dvrTime(dvrTime::now().secs() + 60, 0)); },
             Live},
            {"a seek into the past keeps the state", -1, [](auto& p) { p.seekTo(secondsAgo(3600)); }, -1},
            {"play 2 s before now goes live", 0,
             [](auto& p) {
                 // A seek into the past keeps the paused state, so the change to live comes from
                 // play alone. Two seconds before now still counts as live; the next case shows
                 // that three do not.
                 p.seekTo(secondsAgo(2));
                 p.play();
             },
             Live},
            {"play 3 s before now plays", 0,
             [](auto& p) {
                 p.seekTo(secondsAgo(3));
                 p.play();
             },
             1},
            {"fast forward from pause plays", 0,
             [](auto& p) {
                 // An hour back is well outside the range in which play would go live, so the
                 // result is speed 1.
                 p.seekTo(secondsAgo(3600));
                 p.fastForward();
             },
             1},
            {"toggle from backward plays", -1,
             [](auto& p) {
                 // Toggling pauses live and forward playback, but from backward it turns to
                 // playing forward.
                 p.seekTo(secondsAgo(3600));
                 p.togglePlayPause();
             },
             1},
        };
        for (Case const& c : cases) {
            // A new player for each case, so no position or state carries over from the one
            // before.
            dvr::WebViewPlayer player;
            CHECK_CASE_EQUAL(c.name, Live, player.playbackState());
            // Set on the view directly, so that the starting state does not depend on the commands
            // being tested.
            player.view()->setPlaybackState(c.from);
            c.command(player);
            CHECK_CASE_EQUAL(c.name, c.to, player.playbackState());
        }
    }

    TEST(TheStateMessageTellsLivePausedAndSpeeds)
    {
        dvr::WebViewPlayer player;
        // The two arguments come back unchanged as "errors" and "rtspport".
        Json::Value state = player.stateMessage(true, 8554);
        CHECK_EQUAL("state", state["type"].asString());
        CHECK_EQUAL("Live Mode", state["state"].asString());
        CHECK_EQUAL(Live, state["speed"].asInt());
        CHECK_EQUAL(true, state["errors"].asBool());
        CHECK_EQUAL(8554, state["rtspport"].asInt());
        player.seekTo(secondsAgo(3600));
        // The sign is kept in both forms: the text is "-2x" and the number -2.
        player.view()->setPlaybackState(-2);
        state = player.stateMessage(false, 0);
        CHECK_EQUAL("-2x", state["state"].asString());
        CHECK_EQUAL(-2, state["speed"].asInt());
        player.stop();
        state = player.stateMessage(false, 0);
        CHECK_EQUAL("Stopped", state["state"].asString());
        CHECK_EQUAL(0, state["speed"].asInt());
    }

    TEST(ZoomingStopsAtTheBoundWithARatioOfOne)
    {
        dvr::WebViewPlayer player;
        // No steps leave the starting scale of 3.0 and give a ratio of exactly 1, which is still a
        // result.
        CHECK_CLOSE(1.0, player.zoomOutTimeline(0), 1e-9);
        CHECK_CLOSE(3.0F, player.timeline().getScale(), 1e-6F);
        // Five steps of 0.8 would reach 7.0; the scale stops at 4.1, and the ratio tells the
        // change really made.
        CHECK(player.zoomInTimeline(5) > 1);
        CHECK_CLOSE(4.1F, player.timeline().getScale(), 1e-6F);
        CHECK_CLOSE(1.0, player.zoomInTimeline(1), 1e-9);
        // The scale travels as text with six decimals, not as a JSON number.
        CHECK_EQUAL("1.000000", dvr::WebViewPlayer::zoomStartedMessage(1.0)["scale"].asString());
        // Twenty steps out would go far below zero and stop at 0.2. The ratio is below 1 because
        // the span shown grows.
        CHECK(player.zoomOutTimeline(20) < 1);
        CHECK_CLOSE(0.2F, player.timeline().getScale(), 1e-6F);
    }

    TEST(NoTimelineUpdateBeforeTheFirstTimeline)
    {
        dvr::WebViewPlayer player;
        // A player that has not yet given out a timeline has nothing to update, and says so with
        // an empty result instead of an empty message.
        CHECK(!player.timelineUpdateMessage().has_value());
    }

    TEST(APlaybackRecordIsHandedOverWhenTheViewGoesLive)
    {
        dvr::WebViewPlayer player;
        // Still live, so there is no record to hand over.
        CHECK(!player.followRecordSession().has_value());
        player.stop();
        player.seekTo(secondsAgo(3600));
        // Asked twice while away from live: following repeatedly neither ends the record nor hands
        // it over early.
        CHECK(!player.followRecordSession().has_value());
        CHECK(!player.followRecordSession().has_value());
        player.live();
        // The first call after going live yields the record. It is given away with that, so both
        // the next follow and takeRecordSession come back empty.
        std::optional<RecordSession> const record = player.followRecordSession();
        CHECK(record.has_value());
        CHECK(!player.followRecordSession().has_value());
        CHECK(!player.takeRecordSession().has_value());
    }

    TEST(WithoutACoreNoCameraCanBeShown)
    {
        dvr::WebViewPlayer player;
        CHECK(!player.addCamera(dvr::US("any")));
        // An empty list is accepted without a core, and the message still has a "cameras" member
        // of size 0.
        player.setCameras({});
        CHECK(player.cameras().empty());
        CHECK_EQUAL(0u, player.camerasMessage()["cameras"].size());
        // Removing a camera that is not shown reports false.
        CHECK(!player.removeCamera(dvr::US("any")));
    }
}
