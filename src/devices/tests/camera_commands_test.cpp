// Tests of the camera's state settings as "set" lines: disabling a capturing camera, the video-lost
// system error over a run of image-arrival values, the conversions of older lines and the
// privacy-mask warning.
#include "devices/tests/camera_fixture.h"

#include "devices/camera_addresses.h"
#include "devices/plate_recognition.h"
#include "objects/entity_manager.h"
#include "objects/error.h"
#include "objects/local_host.h"
#include "runtime/observer.h"
#include "testing/case_check.h"
#include "users/legacy_camera_access_groups.h"

#include <UnitTest++/UnitTestPP.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace {

using camera_fixture::setLine;

// Counts the camera-enabled notifications.
class EnabledCounter : public dvrObserver {
public:
    void receiveNotify(dvrNotifier*, dvrNotifyFlag flag, dvrNotifyData*) override
    {
        if (flag == DVR_NOTIFY_CAMERA_ENABLED)
            ++count;
    }
    std::atomic<int> count = 0;
};

// Counts the address refreshes it is asked for.
class CountingAddresses : public dvr::CameraAddresses {
public:
    void refresh(dvrCamera&) override { ++refreshed; }
    int refreshed = 0;
};

// Notes each plate-recognition start (1) and stop (0).
class NotingPlates : public dvr::PlateRecognition {
public:
    void recognise(dvrCamera&, bool) override {}
    void setUp(dvrCamera&, bool start) override { calls.push_back(start ? 1 : 0); }
    std::vector<int> calls;
};

// Counts the camera-disabled notifications.
class DisabledCounter : public dvrObserver {
public:
    void receiveNotify(dvrNotifier*, dvrNotifyFlag flag, dvrNotifyData*) override
    {
        if (flag == DVR_NOTIFY_CAMERA_DISABLED)
            ++count;
    }
    std::atomic<int> count = 0;
};

struct CameraCommandsFixture : camera_fixture::Services {
    // The list is global, so it is emptied on both sides of a test. This body runs after the
    // members are built, so it also drops what building the camera may have added.
    CameraCommandsFixture() { dvr::legacyCameraAccessGroups.clear(); }
    ~CameraCommandsFixture() { dvr::legacyCameraAccessGroups.clear(); }

    dvrNotifier tick;
    objects_fixture::MainLoopFake mainLoop{&tick};
    std::unique_ptr<dvrEntityManager> manager = std::make_unique<dvrEntityManager>();
    dvr::LocalHost::ThreadOverride host{777};
    // The override is given a plain pointer, so it is declared after manager and goes before it.
    // The camera, declared later still, is destroyed while both exist.
    dvr::EntityManagerOverride managerOverride{manager.get()};
    camera_fixture::PlainCamera camera;
    dvrSettingSet& settings = *camera.getSettingSet();

    std::string brokenInfo() const { return settings.getS(dvr::US("brokeninfo")).getUTF8(); }
    dvrSharedObject<dvr::Error> videoLost() const
    {
        auto const elements = manager->errors.getElements();
        // The id joins the camera's name with 777, the host number the fixture's override sets;
        // with another host the lookup would miss the error. No match gives an empty handle, which
        // the test reads as "does not exist".
        auto const found = elements->find(dvrEntityId(dvr::US("videolost_") + camera.getName(), dvr::US("777")));
        return found == elements->end() ? dvrSharedObject<dvr::Error>() : found->second;
    }
};

SUITE(CameraCommands)
{
    TEST_FIXTURE(CameraCommandsFixture, DisabledHoldsCaptureStoppedAndBrokenUntilTurnedOff)
    {
        EnabledCounter enabledSeen;
        camera.addObserver(&enabledSeen, DVR_NOTIFY_CAMERA_ENABLED);
        CHECK(camera.init());
        // Held to the end of the test, so turning "disabled" off brings capture back without a new
        // request.
        dvr::RequestHandle const capture = camera.requestCapture();
        REQUIRE CHECK(camera.isCapturing());

        // Any non-zero value disables; a second line keeps the one stop request and reason.
        for (char const* value : {"1", "2"}) {
            // The second value, 2, must not add a second stop request: the single "0" line below
            // has to be enough to release the camera.
            setLine(camera, "disabled", "int", value);
            CHECK(!camera.enabled());
            CHECK(!camera.isCapturing());
            CHECK(camera.isBroken());
            CHECK_EQUAL("Manually disabled", brokenInfo());
        }
        // Other requests cannot start a disabled camera.
        dvr::RequestHandle const another = camera.requestCapture();
        CHECK(!camera.isCapturing());
        CHECK_EQUAL(0, enabledSeen.count.load());

        setLine(camera, "disabled", "int", "0");
        CHECK(camera.enabled());
        CHECK(camera.isCapturing());
        CHECK(!camera.isBroken());
        CHECK_EQUAL("", brokenInfo());
        CHECK_EQUAL(1, enabledSeen.count.load());

        // Disabling again works the same after a release.
        setLine(camera, "disabled", "int", "1");
        CHECK(!camera.isCapturing());
        CHECK_EQUAL("Manually disabled", brokenInfo());
        // The observer is local to the test and is destroyed before the fixture's camera, so it
        // must be unregistered here.
        camera.removeObservers(&enabledSeen);
    }

    TEST_FIXTURE(CameraCommandsFixture, VideoLostIsRaisedOncePerLossAndResolvedWhenImagesReturn)
    {
        // Each step, at t0 + its number: the line, then whether the error exists and is resolved, and
        // the time of its latest raise.
        struct Step {
            char const* line;
            bool exists;
            bool resolved;
            long time;
        };
        // Taken before the clock is moved, as the expected times count from it: the third step
        // runs at t0 + 3, the eleventh at t0 + 11.
        long const t0 = clock.get().secs();
        std::vector<Step> const steps = {
            // The value replayed at start-up is no loss.
            {"receiving_images 0", false, false, 0},
            {"receiving_images 1", false, false, 0},
            {"receiving_images 0", true, false, t0 + 3},
            // Repeated lines of the same value raise nothing anew.
            {"receiving_images 0", true, false, t0 + 3},
            {"receiving_images 1", true, true, t0 + 3},
            {"receiving_images 1", true, true, t0 + 3},
            // With the option off a loss is not reported...
            {"erroronvideoloss 0", true, true, t0 + 3},
            {"receiving_images 0", true, true, t0 + 3},
            {"receiving_images 1", true, true, t0 + 3},
            // ...and a loss reported while it was on is still resolved after it was turned off.
            {"erroronvideoloss 1", true, true, t0 + 3},
            {"receiving_images 0", true, false, t0 + 11},
            {"erroronvideoloss 0", true, false, t0 + 11},
            {"receiving_images 1", true, true, t0 + 11},
        };
        int index = 0;
        for (Step const& step : steps) {
            ++index;
            // Each step gets a second of its own, so the error's time tells which step raised it
            // last. If the repeated line at step 4 raised the error anew, the time would be t0 + 4
            // instead of t0 + 3.
            clock.set(dvrTime(t0 + index));
            std::string const line = step.line;
            std::size_t const blank = line.find(' ');
            std::string const name = std::to_string(index) + ": " + line;
            setLine(camera, line.substr(0, blank), "int", line.substr(blank + 1));
            dvrSharedObject<dvr::Error> const error = videoLost();
            CHECK_CASE(name, step.exists == static_cast<bool>(error));
            // Without an error there are no fields to read; one that was expected but is missing
            // has already failed the check above.
            if (!error || !step.exists)
                continue;
            CHECK_CASE(name, step.resolved == error->resolved.getValue());
            CHECK_CASE_EQUAL(name, step.time, error->time.getValue());
            CHECK_CASE_EQUAL(name, "Video lost on camera", error->description.getValue().getUTF8());
            CHECK_CASE_EQUAL(name, camera.getName().getUTF8(), error->objectid.getValue().getUTF8());
        }
        // Two losses, at steps 3 and 11, leave a single error, as the id is the same for both: the
        // second raise reopens the resolved entry.
        CHECK_EQUAL(1u, manager->errors.getElements()->size());
    }

    TEST_FIXTURE(CameraCommandsFixture, DisablingNotifiesEveryDisablingLine)
    {
        DisabledCounter disabledSeen;
        camera.addObserver(&disabledSeen, DVR_NOTIFY_CAMERA_DISABLED);
        setLine(camera, "disabled", "int", "1");
        setLine(camera, "disabled", "int", "1");
        setLine(camera, "disabled", "int", "0");
        // Of the three lines the two with 1 notify, the second even though the camera is disabled
        // already; the line with 0 adds nothing. Neither init() nor a capture request is needed
        // for this.
        CHECK_EQUAL(2, disabledSeen.count.load());
        camera.removeObservers(&disabledSeen);
    }

    // Lines whose effect is another setting: each row's line, then the setting it changes.
    TEST_FIXTURE(CameraCommandsFixture, LinesConvertedIntoOtherSettings)
    {
        // The older values are multiplied by ten and held within 1 to 100: 7 gives 70, 11 would
        // give 110 and ends at 100, -4 and the unreadable x end at 1. The largest int must also
        // end at 100, so its product must not wrap. Time text is summed: "2m60s" is 120 + 60 =
        // 180, while "3min" is not read as 180 and gives 60.
        struct Case {
            char const* name;
            char const* kind;
            char const* value;
            char const* setting;
            int expected;
        } const cases[] = {
            {"mot_sens1", "int", "7", "mot_decisens1", 70},
            {"mot_sens1", "int", "11", "mot_decisens1", 100},
            {"mot_sens1", "int", "-4", "mot_decisens1", 1},
            {"mot_sens1", "int", "x", "mot_decisens1", 1},
            {"mot_edge", "int", "4", "mot_deciedge", 40},
            {"mot_edge", "int", "2147483647", "mot_deciedge", 100},
            // Only integer lines convert.
            {"mot_edge", "string", "9", "mot_deciedge", 100},
            {"dcstologtimeout", "string", "2m60s", "dcstologtime", 180},
            {"dcstologtimeout", "string", "3min", "dcstologtime", 60},
        };
        // The rows run in order on one camera, and a row may rely on the one before: the text line
        // for "mot_edge" expects the 100 that the integer line before it left.
        for (Case const& c : cases) {
            std::string const name = std::string(c.name) + " " + c.kind + " " + c.value;
            setLine(camera, c.name, c.kind, c.value);
            CHECK_CASE_EQUAL(name, c.expected, settings.getI(dvr::UString::fromUTF8(c.setting)));
        }
        // The legacy names are not declared and stay so.
        CHECK(!settings.has(dvr::US("mot_sens1")) && !settings.has(dvr::US("mot_edge")));
    }

    TEST_FIXTURE(CameraCommandsFixture, NumberAndIdentityRefreshTheAddressesAndPlatesFollowTheSwitch)
    {
        dvr::Installed<dvr::CameraAddresses, CountingAddresses> addresses;
        dvr::Installed<dvr::PlateRecognition, NotingPlates> plates;
        setLine(camera, "number", "int", "4");
        setLine(camera, "uuid", "string", "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0");
        // The same name as a text line refreshes nothing: of these three lines the integer number
        // and the uuid count, giving 2.
        setLine(camera, "number", "string", "4");
        CHECK_EQUAL(2, addresses.refreshed);

        setLine(camera, "platerec", "int", "1");
        setLine(camera, "platerec", "int", "0");
        // A text line does not reach the plate recognition, so no third entry follows the start
        // and the stop.
        setLine(camera, "platerec", "string", "1");
        CHECK(std::vector<int>({1, 0}) == plates.calls);
    }

    TEST_FIXTURE(CameraCommandsFixture, DomeAddressAndPresetNames)
    {
        setLine(camera, "domecom", "string", "COM2");
        setLine(camera, "dometype", "string", "testdome");
        // Drops what the port and type lines may have asked for, so the check sees the request
        // made by the address line alone, with port, address and type in one.
        domes.asked.clear();
        setLine(camera, "domeaddr", "int", "5");
        CHECK(std::vector<std::string>{"COM2 5 testdome"} == domes.asked);

        // Unnamed presets are not saved.
        dvr::UString const preset = dvr::US("domepresetname3");
        setLine(camera, "domepresetname3", "string", "Gate");
        CHECK_EQUAL(0u, settings.getFlags(preset) & DVR_SETTING_NOSAVE);
        // An empty name sets the no-save flag, and the next name must clear it again, or that name
        // would not be saved.
        setLine(camera, "domepresetname3", "string", "");
        CHECK(settings.getFlags(preset) & DVR_SETTING_NOSAVE);
        setLine(camera, "domepresetname3", "string", "Door");
        CHECK_EQUAL(0u, settings.getFlags(preset) & DVR_SETTING_NOSAVE);
    }

    TEST_FIXTURE(CameraCommandsFixture, ButtonLinesMakeOneNumberedRuleEach)
    {
        setLine(camera, "name", "string", "Front door");
        // The suffix counts from zero and the button in the rule's name from one, so
        // createextrarule2 makes a rule for button 3. The same line sent twice makes two rules,
        // (1) and (2); the count is kept per button, so button 3 starts at (1) again. Blanks in
        // the camera's name become underscores.
        setLine(camera, "createextrarule0", "int", "1");
        setLine(camera, "createextrarule0", "int", "1");
        setLine(camera, "createextrarule2", "int", "7");
        // Nothing for a false value, a suffix that is no number or a text line.
        setLine(camera, "createextrarule1", "int", "0");
        setLine(camera, "createextrarulex", "int", "1");
        setLine(camera, "createextrarule1", "string", "1");

        std::vector<std::string> const names = {"Button_1_pressed_on_camera_Front_door_(1)",
                                                "Button_1_pressed_on_camera_Front_door_(2)",
                                                "Button_3_pressed_on_camera_Front_door_(1)"};
        // Six lines were sent and three make a rule. A wrong count stops the test here, since the
        // loop reads the rules by index.
        REQUIRE CHECK_EQUAL(names.size(), g_ruleset->ruleCount());
        for (std::size_t i = 0; i < names.size(); ++i) {
            dvrSharedObject<dvrRule> const rule = g_ruleset->getRule(i);
            CHECK_CASE_EQUAL(names[i], names[i], rule->getName().getUTF8());
            REQUIRE CHECK_CASE_EQUAL(names[i], 1u, rule->getNodeCount());
            // Button pressed, And, the button, no duration, on this camera.
            dvrRule::NodeHandle const node = rule->getNode(0);
            std::vector<int> const numbers = {node->getType(), ruleBoolToInt(node->getBoolean()), node->getValueInt(),
                                              node->getDuration()};
            // The node keeps the zero-based suffix: 2 in the third rule, whose name says button 3,
            // and 0 in the first two.
            CHECK_CASE(names[i], (std::vector<int>{45, 0, i == 2 ? 2 : 0, 0}) == numbers);
            CHECK_CASE_EQUAL(names[i], camera.getName().getUTF8(), node->getValueString().getUTF8());
        }
    }

    TEST_FIXTURE(CameraCommandsFixture, AreaLinesChangeTheAnalyticsAreas)
    {
        AnalyticsAPI const& api = camera.getAnalyticsAPI();
        // An area without points takes no name, so this line has no effect and is sent again after
        // the points.
        setLine(camera, "area3_name", "string", "Drive");
        CHECK_EQUAL("", api.getArea(3).getTitle().getUTF8());
        setLine(camera, "area3", "string", "0.1,0.2,0.5,0.6");
        setLine(camera, "area3_name", "string", "Drive");
        setLine(camera, "area3_drawtype", "string", "line");
        analytics::ROI area = api.getArea(3);
        CHECK_EQUAL(2u, area.getPoints().size());
        CHECK_EQUAL("Drive", area.getTitle().getUTF8());
        CHECK(area.isLine());
        CHECK_EQUAL(1, api.validRoiCount());

        setLine(camera, "area3_drawtype", "string", "closed");
        setLine(camera, "area3", "string", "");
        // area is a copy and does not follow later lines, so it is fetched again; api is a
        // reference and shows the current state.
        area = api.getArea(3);
        CHECK(!area.isValid());
        // Emptying the points drops the title too, though no name line was sent since "Drive".
        CHECK_EQUAL("", area.getTitle().getUTF8());
        CHECK(!area.isLine());
        // Names that address no area change none.
        setLine(camera, "areaX", "string", "0.1,0.1");
        setLine(camera, "area3_other", "string", "0.1,0.1");
        CHECK_EQUAL(0, api.validRoiCount());
    }

    TEST_FIXTURE(CameraCommandsFixture, NonZeroPrivacyMaskCountQueuesTheWarning)
    {
        setLine(camera, "privacymaskcount", "int", "0");
        CHECK(devices.queued.empty());
        setLine(camera, "privacymaskcount", "int", "3");
        // One command is queued for the value 3, not three, and the count is not passed on: the
        // command has no parameters.
        REQUIRE CHECK_EQUAL(1u, devices.queued.size());
        CHECK_EQUAL("showprivacymaskerrordialog", devices.queued[0].command.command.getUTF8());
        CHECK_EQUAL(0u, devices.queued[0].command.params);
    }
}

} // namespace
