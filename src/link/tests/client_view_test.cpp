// Tests of a recorder link's part in playback against a scripted peer on loopback: following the main
// view, the camera selection and, in low-bandwidth record viewing, the once-a-second position report.
#include "link/device_client.h"
#include "link/tests/scripted_peer.h"
#include "objects/setting_set.h"
#include "playback/view.h"
#include "playback/tests/rows_camera.h"
#include "playback/view_camera.h"

#include "testing/case_check.h"
#include "testing/eventually.h"
#include "tools/clock.h"

#include <UnitTest++/UnitTestPP.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

using clienttest::ScriptedPeer;
using dvr::US;
using playback_fixture::RowsCamera;

namespace {

// A camera of a view, as far as the link looks at it: its ids, its record source, its motion-area
// search (0 for none) and whether it is buffering.
dvrSharedObject<RowsCamera> viewCamera(int device, int channel, dvrRecordSource source, std::int64_t area)
{
    dvrSharedObject<RowsCamera> camera(new RowsCamera(std::move(source), dvrCameraID(device, channel)));
    camera->area = area;
    return camera;
}

int const linkId = 4;

// A logged-in link with id 4 and a view that is not yet the main view. The view's seek thread is held,
// so its time moves only when a test moves it.
struct ViewLinkPeer : ScriptedPeer {
    ViewLinkPeer()
    {
        readRequest();
        readRequest();
        logIn();
        link.getSettingSet()->setIn(US("ID"), linkId);
        view->pauseSeeker();
    }
    ~ViewLinkPeer() { dvrView::setMainView({}); }

    // Opens the link again on a new loopback connection and logs in.
    void reopen()
    {
        dvrNetworkClient* const client = dvrNetworkClient::create();
        dvrSharedObject<dvrNetwork> socket(client);
        int error = 0;
        REQUIRE CHECK(!!client->connect(dvrIPAddress(US("127.0.0.1"), listener->port()), &error, nullptr));
        REQUIRE CHECK(dvr::testing::eventually([this] {
            peer.reset(listener->accept());
            return peer != nullptr;
        }));
        link.setConnection(dvrDevice_client::s_connectingConnection);
        link.createConnection(socket, nullptr);
        readRequest();
        readRequest();
        logIn();
    }
    void makeMainView()
    {
        dvrView::setMainView(view);
        link.refresh();
    }
    // Shows these cameras (device, channel, motion area); device 0 reads the local recordings, every
    // other device this link's.
    void show(std::vector<std::pair<std::pair<int, int>, std::int64_t>> const& cameras)
    {
        view->removeCameras();
        for (auto const& [id, area] : cameras) {
            dvrRecordSource const source = id.first == 0 ? dvrRecordSource() : link.getRecordSource();
            view->addCamera(viewCamera(id.first, id.second, source, area));
        }
    }
    // The lines the link wrote up to a marker written now, joined with " | "; request frames (the
    // link's mirrors ask once the camera list is in) and position reports are left out, the reports
    // unless asked for.
    std::string linesSoFar(bool withReports = false)
    {
        link.sendMessage(US("marker"));
        return linesUntil("marker", withReports);
    }
    std::string linesUntil(std::string const& marker, bool withReports)
    {
        std::string joined;
        for (std::string line = readLine(); line != marker && line != "none"; line = readLine()) {
            unsigned id = 0;
            int interval = 0;
            unsigned length = 0;
            if (std::sscanf(line.c_str(), "request %u %d %u", &id, &interval, &length) == 3) {
                readBytes(length);
                continue;
            }
            bool const report = line.starts_with("seekto ") || line.starts_with("setspeed ");
            if (report && !withReports)
                continue;
            joined += (joined.empty() ? "" : " | ") + line;
        }
        return joined;
    }

    dvrSharedObject<dvrView> view{new dvrView};
};

} // namespace

SUITE(ClientView)
{
    // The link follows the main view at its refresh, and holds it without keeping it alive.
    TEST_FIXTURE(ViewLinkPeer, TheLinkFollowsTheMainViewAtItsRefresh)
    {
        dvrView::setMainView(view);
        CHECK(!link.getView());
        link.refresh();
        CHECK(link.getView() == view);

        dvrSharedObject<dvrView> other(new dvrView);
        dvrView::setMainView(other);
        CHECK(link.getView() == view);
        link.refresh();
        CHECK(link.getView() == other);

        other = dvrSharedObject<dvrView>();
        CHECK(!link.getView());
        link.refresh();
        CHECK(!link.getView());
        dvrView::setMainView(view);
        link.refresh();
        CHECK(link.getView() == view);
    }

    // Each step changes the cameras of the view and sends the selection; the lines the link writes
    // depend on the selection sent before.
    TEST_FIXTURE(ViewLinkPeer, TheCameraSelectionNamesTheChannelsTheViewShows)
    {
        std::int64_t const highMask = std::numeric_limits<std::int64_t>::min() | 255;
        struct Step {
            char const* name;
            std::vector<std::pair<std::pair<int, int>, std::int64_t>> cameras;
            std::string lines;
        };
        Step const steps[] = {
            // A camera of the local recordings is neither selected nor counted.
            {"every camera of the link",
             {{{linkId, 0}, 0}, {{linkId, 3}, 0}, {{0, 5}, 0}},
             "selectcameras 0 | clearbuffer x"},
            {"unchanged", {{{linkId, 3}, 0}, {{linkId, 0}, 0}}, ""},
            // A camera reading the link's recordings under another device's id is counted, not selected.
            {"a subset", {{{linkId, 0}, 0}, {{linkId, 3}, 0}, {{7, 1}, 0}}, "selectcameras 2 0 3 | clearbuffer x"},
            {"motion search after a subset",
             {{{linkId, 0}, 0}, {{linkId, 2}, 255}, {{linkId, 3}, 0}},
             "selectcameras 0 | enablemask 1 2 255 | clearbuffer x"},
            {"plain after motion search",
             {{{linkId, 0}, 0}, {{linkId, 3}, 0}, {{7, 1}, 0}},
             "disablemask | selectcameras 2 0 3 | clearbuffer x"},
            {"every camera again", {{{linkId, 0}, 0}, {{linkId, 3}, 0}}, "selectcameras 0 | clearbuffer x"},
            {"motion search after every camera",
             {{{linkId, 0}, 0}, {{linkId, 2}, highMask}},
             "enablemask 1 2 -9223372036854775553 | clearbuffer x"},
        };

        // Without a view nothing is sent.
        link.sendCameraSelection();
        CHECK_EQUAL("", linesSoFar());

        makeMainView();
        for (Step const& step : steps) {
            show(step.cameras);
            link.sendCameraSelection();
            CHECK_CASE_EQUAL(step.name, step.lines, linesSoFar());
        }

        // A new link starts without a selection: the same one goes out again.
        reopen();
        link.sendCameraSelection();
        CHECK_EQUAL("enablemask 1 2 -9223372036854775553 | clearbuffer x", linesSoFar());
    }

    // The camera list sends the selection only in low-bandwidth record viewing.
    TEST_FIXTURE(ViewLinkPeer, TheCameraListSendsTheSelectionInLowBandwidthRecordViewing)
    {
        makeMainView();
        std::string const noCameras = "0\r\n";
        auto const feedList = [&] {
            std::string answer = noCameras;
            link.receiveCameraList(reinterpret_cast<unsigned char*>(answer.data()),
                                   static_cast<unsigned>(answer.size()), 1);
        };
        feedList();
        CHECK_EQUAL("", linesSoFar());
        CHECK(link.hasReceivedCameras());

        link.getSettingSet()->setI(US("lowbandwidthrec"), 1);
        feedList();
        CHECK_EQUAL("selectcameras 0 | clearbuffer x", linesSoFar());
    }

    // Once per wall-clock second the link reports the position while the view plays the link's
    // recordings, and the speed unless the view is dragged or buffering.
    TEST_FIXTURE(ViewLinkPeer, ThePositionIsReportedOncePerSecondInLowBandwidthRecordViewing)
    {
        dvr::FixedClock clock(dvrTime(1800000000, 0));
        dvrSharedObject<RowsCamera> const camera = viewCamera(linkId, 0, link.getRecordSource(), 0);
        dvrTime const position(1700000100, 250);
        auto const play = [&] {
            view->setPlaybackState(2);
            view->seekTo(position);
        };
        view->addCamera(camera);
        play();
        makeMainView();
        dvrSettingSet& settings = *link.getSettingSet();
        settings.setI(US("lowbandwidthrec"), 1);
        settings.setIn(US("receivedcameras"), 1);

        // The lines of the thread's passes after the clock moved on: a queued line goes out at the start
        // of a pass and the report after it, so two queued lines in turn take in every report of the
        // new second.
        auto const tick = [&](dvrTime step) {
            clock.advance(step);
            link.queueMessage(US("first"), dvr::UString());
            std::string lines = linesUntil("first", true);
            link.queueMessage(US("second"), dvr::UString());
            std::string const more = linesUntil("second", true);
            return lines + (lines.empty() || more.empty() ? "" : " | ") + more;
        };
        std::string const playing = "seekto 1700000100 250 | setspeed 2";
        // The report of the second the settings were made in.
        tick(dvrTime(0, 0));
        CHECK_EQUAL(playing, tick(dvrTime(1, 0)));
        CHECK_EQUAL("", tick(dvrTime(0, 500)));
        CHECK_EQUAL(playing, tick(dvrTime(0, 500)));

        struct Case {
            char const* name;
            std::function<void()> make;
            std::function<void()> undo;
            std::string lines;
        };
        Case const cases[] = {
            {"dragged", [&] { view->grabDrag(); }, [&] { view->releaseDrag(); }, "seekto 1700000100 250 | setspeed 0"},
            {"buffering", [&] { camera->buffering = true; }, [&] { camera->buffering = false; },
             "seekto 1700000100 250 | setspeed 0"},
            {"live", [&] { view->setPlaybackState(dvrView::s_liveState); }, play, "setspeed 0"},
            {"nothing of the link",
             [&] {
                 show({{{0, 1}, 0}});
             },
             [&] {
                 show({});
                 view->addCamera(camera);
             },
             "setspeed 0"},
            {"no camera list yet", [&] { settings.setIn(US("receivedcameras"), 0); },
             [&] { settings.setIn(US("receivedcameras"), 1); }, ""},
            {"not low-bandwidth", [&] { settings.setI(US("lowbandwidthrec"), 0); },
             [&] { settings.setI(US("lowbandwidthrec"), 1); }, ""},
            {"no main view",
             [&] {
                 dvrView::setMainView({});
                 link.refresh();
             },
             [&] { makeMainView(); }, ""},
        };
        for (Case const& c : cases) {
            c.make();
            CHECK_CASE_EQUAL(c.name, c.lines, tick(dvrTime(1, 0)));
            c.undo();
            // A second that went unreported is reported as soon as the case is undone, by whichever
            // pass comes first: take that report in before the clock moves on.
            tick(dvrTime(0, 0));
            CHECK_CASE_EQUAL(c.name, playing, tick(dvrTime(1, 0)));
        }
    }
}
