// Tests of the camera panel: its XML, the camera requests it holds, what each refresh raises, the
// mask modes, painted masks from the browser and the recording status posted from the thread that
// changed a camera setting.
#include "window/window_camera_panel.h"

#include "devices/analytics_api.h"
#include "devices/analytics_object.h"
#include "devices/tests/camera_fixture.h"
#include "testing/case_check.h"
#include "testing/eventually.h"
#include "window/tests/window_fixture.h"
#include "window/web_window_reply.h"
#include "window/window.h"
#include "window/window_call_queue.h"
#include "window/window_element_events.h"
#include "window/window_events.h"

#include <UnitTest++/UnitTestPP.h>

#include <atomic>
#include <iostream>
#include <string>
#include <thread>

using window_fixture::EventRecorder;
using window_fixture::xmlOf;

namespace {

// The members are built in the order of their declaration: the services stand before the camera is
// made and outlast it, and the queue outlasts the window that posts to it.
struct PanelFixture {
    PanelFixture()
    {
        window.setCallSink(&calls);
        panel = window.addCameraPanel(dvr::US("cam"), camera);
    }
    ~PanelFixture() { window.setCallSink(nullptr); }

    // The attribute names of the modifications raised by what runs.
    template <typename F> std::vector<std::string> raisedBy(F const& run)
    {
        // The recorder lives as long as this call, so events raised before or after run are not
        // collected. A setter called outside raisedBy therefore does not disturb the next
        // comparison.
        EventRecorder const recorder(*panel, {KEVT_MODIFIED});
        run();
        std::vector<std::string> names;
        for (std::size_t i = 0; i < recorder.events.size(); ++i)
            names.push_back(recorder.at<KWindowElementModifiedEvent>(i)->attribute.getUTF8());
        return names;
    }

    // Hands the panel a browser message the way a page would send it. Text that does not parse
    // fails the test and does not reach the panel, so messages the panel is meant to ignore must
    // still be well formed.
    void reply(std::string const& json)
    {
        std::optional<WebCameraPanelReply> parsed = WebCameraPanelReply::parse(json);
        CHECK(parsed.has_value());
        if (parsed)
            panel->onReply(&*parsed);
    }

    camera_fixture::Services services;
    dvrSharedObject<dvrCamera> camera{new camera_fixture::PlainCamera()};
    WindowCallQueue calls;
    Window window{dvr::US("w")};
    // Owned by the window: after window.clear() it must not be used, and the tests that clear the
    // window look at the camera or the queue afterwards.
    WindowCameraPanel* panel = nullptr;
};

// Notes every console line as its words joined by blanks and hands it to the camera, as the console
// would.
class ConsoleFake : public objects_fixture::CoreServicesFake {
public:
    void runCommand(dvrCommand const& command) override
    {
        std::string line = command.command.getUTF8();
        for (std::uint32_t i = 0; i < command.params; ++i)
            line += " " + command.param[i].getUTF8();
        // Noted before the camera acts on it. An empty last parameter leaves a blank at the end of
        // the line, which the expected lines for removed areas contain.
        lines.push_back(line);
        if (camera != nullptr)
            camera->handleCommand(command);
    }
    std::vector<std::string> lines;
    // Not owned. While it is null, commands are noted but change nothing.
    dvrCamera* camera = nullptr;
};

// A motion detector of the camera's analytics, working on the area.
dvrSharedObject<analytics::BaseObject> detectorOn(dvrCamera& camera, int area)
{
    dvrSharedObject<analytics::BaseObject> detector(new analytics::MotionDetector_Object());
    // Two detectors on one camera need different ids to be told apart, so a new one is made per
    // call.
    detector->setUUID(dvrObject::generateUUID());
    detector->getSettingSet()->setIn(dvr::US("analytic_area"), area);
    camera.getAnalyticsAPI().registerAnalytics(detector);
    return detector;
}

// Changes the area directly in the analytics API and not through a console command, so preparing
// areas adds nothing to ConsoleFake::lines. The points are x and y in turn: "0.1,0.1,0.2,0.2" is
// two points, "0.1,0.1" a single one.
void setArea(dvrCamera& camera, int id, char const* points, bool line)
{
    camera.getAnalyticsAPI().changeArea(id, [&](analytics::ROI& area) {
        area.readPointsFromString(dvr::UString::fromASCII(points));
        area.setType(line ? analytics::RoiType::Line : analytics::RoiType::Closed);
    });
}

std::string maskWith(std::size_t length, std::string const& start)
{
    // The start overwrites as many bytes as it has, so the result keeps the wanted length in bytes
    // as long as the start is not longer: maskWith(5, "11") gives "11000".
    std::string text(length, '0');
    text.replace(0, start.size(), start);
    return text;
}

} // namespace

SUITE(WindowCameraPanel)
{
    TEST_FIXTURE(PanelFixture, XmlNamesTheCameraModeAndMask)
    {
        // The attributes come sorted by name, as for other elements. A camera without a painted
        // mask gives 1584 zeros, and Simple is the mode a new panel starts in.
        std::string const expected = "<camerapanel id=\"cam\" label=\"" + camera->getLabel().getUTF8() +
                                     "\" mask=\"" + std::string(1584, '0') + "\" mode=\"simple\" name=\"" +
                                     camera->getName().getUTF8() + "\"/>";
        CHECK_EQUAL(expected, xmlOf(*panel));
        CHECK_EQUAL(500, panel->refreshRate());
        // The motion mask is three times as long as the painted one: 3 * 1584 = 4752.
        CHECK_EQUAL(4752u, panel->motionMask().size());
        CHECK_EQUAL(std::string(4752, '0'), panel->motionMask().getUTF8());
        CHECK_EQUAL("false", panel->recordingStatus().getUTF8());
        struct Case {
            int mode;
            char const* text;
        } const modes[] = {{0, "simple"}, {1, "status"}, {2, "brush"}, {3, "areaset"}, {4, ""}};
        // The numbers are cast so that one past the named modes can be tried: 4 gives an empty
        // text instead of a wrong name.
        for (auto const& test : modes)
            CHECK_CASE_EQUAL(test.text, std::string(test.text),
                             WindowCameraPanel::toString(static_cast<WindowCameraPanel::Mode>(test.mode)).getUTF8());
    }

    TEST_FIXTURE(PanelFixture, ThePanelKeepsFocusAndItsPictureSizeWhileItLives)
    {
        // Nothing but the fixture's addCameraPanel has run so far, so making the panel is enough
        // to request focus and the picture size.
        CHECK(camera->viewers().focusRequested());
        dvrResolutionRequest const needed = camera->viewers().getNeededResolution();
        CHECK(needed == dvrResolutionRequest(800, 600));
        // Destroying the panel has to give its request back; otherwise the camera would go on
        // counting a viewer that no longer exists.
        window.clear();
        CHECK(!camera->viewers().focusRequested());
    }

    TEST_FIXTURE(PanelFixture, WhatEachRefreshRaises)
    {
        // With the stream state untouched there is nothing to tell the browser, so the first
        // refresh is silent.
        CHECK(raisedBy([&] { panel->refresh(); }).empty());
        camera->getStatus().streamState.set(1);
        // Connected without a picture: every refresh says "frame".
        CHECK((raisedBy([&] { panel->refresh(); }) == std::vector<std::string>{"error", "status", "frame"}));
        // The error text is the same as at the last refresh, so "error" drops out, while "status"
        // and "frame" are raised again without any change.
        CHECK((raisedBy([&] { panel->refresh(); }) == std::vector<std::string>{"status", "frame"}));
        // Both setters run outside raisedBy, so the list below holds what the refresh alone
        // raises: in this mode "status" is gone, and "motion" comes from setShowMotion.
        panel->setMode(WindowCameraPanel::Status);
        panel->setShowMotion(true);
        CHECK((raisedBy([&] { panel->refresh(); }) == std::vector<std::string>{"frame", "motion"}));
        CHECK(panel->errorMessage().empty());

        camera->getStatus().streamState.set(3);
        // Away from state 1 neither "frame" nor "motion" is raised, though motion is still
        // switched on; the changed error text is all that is reported.
        CHECK((raisedBy([&] { panel->refresh(); }) == std::vector<std::string>{"error"}));
        CHECK_EQUAL("Connecting...", panel->errorMessage().getUTF8());

        camera->getStatus().streamState.set(1);
        // Takes in the return to state 1 outside raisedBy. Without it the next refresh would
        // compare with "Connecting..." and not with the empty message of a connected camera.
        panel->refresh();
        camera_fixture::setLine(*camera, "disabled", "int", "1");
        CHECK((raisedBy([&] { panel->refresh(); }) == std::vector<std::string>{"error"}));
        CHECK(raisedBy([&] { panel->refresh(); }).empty());
        // The stream state is still 1 here, so this text comes from the disabled setting, which
        // outweighs the state.
        CHECK_EQUAL("No Connection", panel->errorMessage().getUTF8());
    }

    TEST_FIXTURE(PanelFixture, ModeAndMaskModeRaiseOnlyOnAChange)
    {
        // Simple is already the mode, and Motion below is already the mask mode; setting the value
        // in force raises nothing.
        CHECK(raisedBy([&] { panel->setMode(WindowCameraPanel::Simple); }).empty());
        CHECK((raisedBy([&] { panel->setMode(WindowCameraPanel::Brush); }) == std::vector<std::string>{"mode"}));
        CHECK(raisedBy([&] { panel->setMaskMode(MaskMode::Motion); }).empty());
        CHECK_EQUAL("#3367d5", panel->maskColor().getUTF8());
        // A change of mask mode alters both the colour and the mask shown, so it raises two
        // modifications, the colour first.
        CHECK((raisedBy([&] { panel->setMaskMode(MaskMode::AlternativeSensitivity); }) ==
               std::vector<std::string>{"maskColor", "mask"}));
        CHECK_EQUAL("#ff2323", panel->maskColor().getUTF8());
        // A custom mask is kept as given, without the length rule for painted masks, and raises no
        // event; mask() returns it at once.
        CHECK(raisedBy([&] { panel->setCustomMask(dvr::US("01")); }).empty());
        CHECK_EQUAL("01", panel->mask().getUTF8());
    }

    TEST_FIXTURE(PanelFixture, APaintedMaskOfExactly1584BytesBecomesTheCamerasMask)
    {
        // One byte too few and one too many are both dropped, and the mask stays all zeros.
        reply("{\"type\":\"maskchanged\",\"value\":\"" + maskWith(1583, "1") + "\"}");
        reply("{\"type\":\"maskchanged\",\"value\":\"" + maskWith(1585, "1") + "\"}");
        // 1584 characters of which one takes two bytes: 1585 bytes.
        reply("{\"type\":\"maskchanged\",\"value\":\"" + maskWith(1583, "\xc3\xa9") + "\"}");
        CHECK_EQUAL(std::string(1584, '0'), panel->mask().getUTF8());

        // A character other than '1' counts as unset, so "1x01" is read back as "1001". Taking
        // over a painted mask raises no modification.
        std::vector<std::string> const raised =
            raisedBy([&] { reply("{\"type\":\"maskchanged\",\"value\":\"" + maskWith(1584, "1x01") + "\"}"); });
        CHECK(raised.empty());
        CHECK_EQUAL(maskWith(1584, "1001"), panel->mask().getUTF8());
        // The camera's mask holds the numbers 0 and 1, one per character of the painted text, and
        // not the characters themselves.
        dvrMotion const stored = camera->motion().getMotionMask(MaskMode::Motion);
        CHECK(stored && stored->getData()[0] == 1 && stored->getData()[1] == 0 && stored->getData()[3] == 1);
    }

    TEST_FIXTURE(PanelFixture, APaintedCustomMaskGoesToTheWindow)
    {
        // With a custom mask set, painting no longer goes to the camera: it is handed on as an
        // event, and whoever set the mask decides what becomes of it.
        panel->setCustomMask(dvr::US("custom"));
        EventRecorder const recorder(*panel, {KEVT_CAMERA_MASK_MODIFIED, KEVT_MODIFIED});
        std::string const painted = maskWith(1584, "111");
        reply("{\"type\":\"maskchanged\",\"value\":\"" + painted + "\"}");
        // Both event types are recorded, so a single event also shows that no ordinary
        // modification came along.
        CHECK_EQUAL(1u, recorder.events.size());
        auto const* const event = recorder.at<KWindowElementModifiedEvent>(0);
        // In this event type the attribute field carries the painted mask itself, where a
        // KEVT_MODIFIED event carries the name of an attribute.
        CHECK(event != nullptr && event->GetEventType() == KEVT_CAMERA_MASK_MODIFIED &&
              event->attribute.getUTF8() == painted && event->elementId() == "cam");
        CHECK_EQUAL("custom", panel->mask().getUTF8());
        dvrMotion const stored = camera->motion().getMotionMask(MaskMode::Motion);
        // A camera without a stored mask passes as well; what matters is that the painted '1' did
        // not arrive there.
        CHECK(!stored || stored->getData()[0] == 0);
    }

    TEST_FIXTURE(PanelFixture, TheRecordingStatusIsPostedToThePagesThread)
    {
        std::thread recorder([&] { camera_fixture::setLine(*camera, "motion_detected", "int", "1"); });
        recorder.join();
        // The change was made on the other thread and is complete, yet the panel still shows the
        // old status: the field is updated by the posted call, on the page's thread.
        CHECK_EQUAL("false", panel->recordingStatus().getUTF8());
        std::vector<std::string> const raised = raisedBy([&] { calls.runPending(); });
        CHECK((raised == std::vector<std::string>{"recordingStatus"}));
        CHECK_EQUAL("true", panel->recordingStatus().getUTF8());

        // A change that leaves the status as it was raises nothing; a posted update of a panel
        // destroyed meanwhile does not run.
        std::thread other([&] { camera_fixture::setLine(*camera, "continuous_recording", "int", "1"); });
        other.join();
        CHECK(raisedBy([&] { calls.runPending(); }).empty());
        std::thread last([&] { camera_fixture::setLine(*camera, "motion_detected", "int", "0"); });
        last.join();
        // The update is posted before the panel goes and would be run after it, so a count of 0
        // shows that the call was dropped with its element.
        window.clear();
        CHECK_EQUAL(0, calls.runPending());
    }

    TEST_FIXTURE(PanelFixture, APanelDestroyedWhileItsCameraChangesOnAnotherThread)
    {
        std::atomic<bool> stop = false;
        std::thread changer([&] {
            // Alternating "1" and "0" makes each line a real change. The bound ends the loop even
            // if stop were not set.
            for (int i = 0; i < 5000 && !stop; ++i)
                camera_fixture::setLine(*camera, "motion_detected", "int", i % 2 == 0 ? "1" : "0");
        });
        // Waits for the first posted call, so that the panel is cleared after the changer has
        // begun and, with up to 5000 changes to make, most likely while it is still at work.
        CHECK(calls.waitForCalls(dvr::testing::patience));
        window.clear();
        stop = true;
        changer.join();
        // The changer has been joined, so nothing more can be posted; whatever is queued belongs
        // to the destroyed panel and must not run.
        CHECK_EQUAL(0, calls.runPending());
    }

    TEST_FIXTURE(PanelFixture, AreaModeShowsTheAreasOfTheAnalyzersKind)
    {
        CHECK(xmlOf(*panel).find("<areas") == std::string::npos);
        panel->setMode(WindowCameraPanel::AreaSet);
        std::string const bare = xmlOf(*panel);
        // Area mode writes the list even when it is empty, and without an analyzer there is no
        // selected area to name.
        CHECK(bare.find("><areas/></camerapanel>") != std::string::npos);
        CHECK(bare.find("selectedarea") == std::string::npos);

        // Areas 0, 2 and 3 are closed and 1 is a line. The analyzer works on 2 and the other
        // detector on 0, so area 3 belongs to no detector.
        setArea(*camera, 0, "0.1,0.1,0.2,0.2", false);
        setArea(*camera, 1, "0.5,0.5,0.6,0.6", true);
        setArea(*camera, 2, "0.3,0.3,0.4,0.4", false);
        setArea(*camera, 3, "0.7,0.7,0.8,0.8", false);
        dvrSharedObject<analytics::BaseObject> const analyzer = detectorOn(*camera, 2);
        dvrSharedObject<analytics::BaseObject> const other = detectorOn(*camera, 0);
        panel->setAnalyzer(analyzer);
        std::string const xml = xmlOf(*panel);
        // The selection is read from the analyzer's "analytic_area" setting.
        CHECK(xml.find("selectedarea=\"2\"") != std::string::npos);
        // The analyzer's own area and the other detector's, then the other closed areas: the area of
        // the other detector comes twice, the line not at all.
        std::string const expected =
            "<areas><area id=\"2\" title=\"\" type=\"closed\" points=\"0.30,0.30,0.40,0.40\"/>"
            "<area id=\"0\" title=\"\" type=\"closed\" points=\"0.10,0.10,0.20,0.20\"/>"
            "<area id=\"0\" title=\"\" type=\"closed\" points=\"0.10,0.10,0.20,0.20\"/>"
            "<area id=\"3\" title=\"\" type=\"closed\" points=\"0.70,0.70,0.80,0.80\"/></areas>";
        CHECK(xml.find(expected) != std::string::npos);
        // The failed check prints its expression alone, so the XML is written out to show what
        // differed.
        if (xml.find(expected) == std::string::npos)
            std::cerr << xml << "\n";
    }

    TEST_FIXTURE(PanelFixture, AreasCreatedInTheBrowserGetTheCamerasNextFreeId)
    {
        dvr::Installed<dvr::CoreServices, ConsoleFake> console;
        // Without the camera the commands would merely be noted, and area 1 would not exist for
        // the checks below.
        console.camera = camera.operator->();
        setArea(*camera, 0, "0.1,0.1", false);
        // Without an analyzer, selection and removal are ignored.
        reply(R"({"type":"areaselected","value":1})");
        reply(R"({"type":"arearemoved","value":0})");
        CHECK(console.lines.empty());

        dvrSharedObject<analytics::BaseObject> const analyzer = detectorOn(*camera, -1);
        panel->setAnalyzer(analyzer);
        // The browser calls its new area 7. Area 0 is taken, so the camera's area 1 is used; the
        // title "x" gives way to "Region1", and 0.25 and 0.5 are sent with two decimals.
        std::vector<std::string> const raised = raisedBy([&] {
            reply(R"({"type":"areacreated","value":{"id":7,"title":"x","type":"line","points":[[0.25,0.5]]}})");
        });
        CHECK(raised.empty());
        std::string const camName = camera->getName().getUTF8();
        CHECK((console.lines == std::vector<std::string>{"set camera " + camName + " area1 string 0.25,0.50",
                                                         "set camera " + camName + " area1_name string Region1",
                                                         "set camera " + camName + " area1_drawtype string line"}));
        analytics::ROI const made = camera->getAnalyticsAPI().getArea(1);
        CHECK(made.isValid() && made.isLine() && made.getTitle() == "Region1");
        // The panel remembers that the browser's 7 is the camera's 1. A number it has not mapped,
        // such as 5, is returned unchanged.
        CHECK_EQUAL(1, panel->toValidAreaId(7));
        CHECK_EQUAL(5, panel->toValidAreaId(5));

        // The selection goes through the same mapping, so the analyzer gets 1 and not 7. The next
        // reply shows that a number sent as a string is accepted too.
        reply(R"({"type":"areaselected","value":7})");
        CHECK_EQUAL(1, analyzer->getSettingSet()->getI(dvr::US("analytic_area")));
        reply(R"({"type":"areaselected","value":"5"})");
        CHECK_EQUAL(5, analyzer->getSettingSet()->getI(dvr::US("analytic_area")));

        console.lines.clear();
        reply(R"({"type":"areaschanged","value":[{"id":7,"type":"line","points":[[0.5,0.5],[0.75,0.75]]}]})");
        reply(R"({"type":"arearemoved","value":7})");
        // Changing a known area sends its points alone, without name or type. Removing it sends
        // the same command with an empty value, hence the blank at the end.
        CHECK((console.lines == std::vector<std::string>{"set camera " + camName + " area1 string 0.50,0.50,0.75,0.75",
                                                         "set camera " + camName + " area1 string "}));
        CHECK(!camera->getAnalyticsAPI().getArea(1).isValid());
    }

    TEST_FIXTURE(PanelFixture, NoAreaIsMadeWhenTheCameraHasNoneFree)
    {
        dvr::Installed<dvr::CoreServices, ConsoleFake> console;
        // Takes all ids from 0 to areaCount - 1, so the search for a free one has to fail.
        for (int id = 0; id < AnalyticsAPI::areaCount; ++id)
            setArea(*camera, id, "0.1,0.1", false);
        reply(R"({"type":"areacreated","value":{"id":7,"points":[[0.2,0.2]]}})");
        // This message parses but has no value; the panel has to ignore it without sending a
        // command.
        reply(R"({"type":"areacreated"})");
        CHECK(console.lines.empty());
        // No area was made, so no mapping for 7 may be left behind either.
        CHECK_EQUAL(7, panel->toValidAreaId(7));
    }
}
