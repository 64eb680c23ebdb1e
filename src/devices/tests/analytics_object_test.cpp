// Tests of the analytics object base: the common settings of a new object made by type key, the
// detection value and its signal, reset and disabling, the linked area, and attaching to a camera
// by "analytic_camera".
#include "devices/analytics_object.h"

#include "devices/analytics_motion_detector.h"
#include "devices/analytics_tamper_detector.h"
#include "devices/analytics_trip_wire.h"
#include "devices/tests/analytics_fixture.h"
#include "objects/setting.h"
#include "objects/setting_set.h"
#include "testing/case_check.h"
#include "tools/command.h"

#include <UnitTest++/UnitTestPP.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using analytics_fixture::AnalyticsFixture;
using analytics_fixture::namesOf;
using dvr::US;

// Notes every detection value it receives.
class HeardValues : public dvr::Slot<int> {
public:
    ~HeardValues() override { disconnectAll(dvr::WaitMode::Wait); }
    void receiveSignal(int value) override { values.push_back(value); }
    std::vector<int> values;
};

// A motion detector that counts its resets.
class CountingDetector : public analytics::MotionDetector_Object {
public:
    int resets = 0;

protected:
    void onReset() override { ++resets; }
};

// A "set" line for the object as the console or the settings file sends it.
void objectLine(dvrObject& object, char const* setting, char const* kind, char const* value)
{
    dvrCommand command(US("set"));
    command << object.getSettingSet()->getType() << object.getName() << dvr::UString::fromUTF8(setting)
            << dvr::UString::fromUTF8(kind) << dvr::UString::fromUTF8(value);
    object.handleCommand(command);
}

struct ObjectFixture : AnalyticsFixture {
    ObjectFixture()
    {
        detector->setUUID(dvrObject::generateUUID());
        devices.listed.push_back(dvrSharedObject<dvrObject>(detector));
        detector->detectionSignal.connect(heard);
    }

    dvrSharedObject<CountingDetector> const detector{new CountingDetector()};
    HeardValues heard; // disconnects before the detector goes
};

} // namespace

SUITE(AnalyticsObjects)
{
    // Every kind made by its type key carries the common settings in the order the settings file
    // lists them, with their defaults, its own inside "grp_analytics" and its hidden ones at the end;
    // the two "need" settings and the reset button are not saved.
    TEST_FIXTURE(AnalyticsFixture, AnObjectMadeByTypeKeyHasTheCommonSettings)
    {
        struct Kind {
            char const* key;
            char const* grouped;
            char const* hidden;
            bool needsArea;
        };
        Kind const kinds[] = {
            {"motiondetector", "motiondetector_sensitivity motiondetector_noisefilter ", "", true},
            {"motionanalyzer", "analyzer_motionamount analyzer_mode analyzer_threshold analyzer_timelimit ",
             "analyzer_samples ", true},
            {"tripwire", "tripwire_historylength tripwire_direction ", "tripwire_drawhistory ", true},
            {"tamperdetector", "tamperdetector_sensitivity tamperdetector_minduration ", "", false},
        };
        for (Kind const& kind : kinds) {
            char const* const key = kind.key;
            std::unique_ptr<dvrObject> made(dvrObject::create(dvr::UString::fromUTF8(key), US("door-watch")));
            auto* const object = dynamic_cast<analytics::BaseObject*>(made.get());
            REQUIRE CHECK_CASE(key, object != nullptr);
            CHECK_CASE_EQUAL(key, key, object->getType().getUTF8());
            CHECK_CASE_EQUAL(key, key, object->getSettingSet()->getType().getUTF8());
            CHECK_CASE(key, object->getAnalyticType() == analytics::getType(dvr::UString::fromUTF8(key)));
            CHECK_CASE_EQUAL(key, "door-watch", object->getLegacyName().getUTF8());

            dvrSettingSet const& settings = *object->getSettingSet();
            std::vector<std::string> names;
            for (unsigned i = 0; i < settings.getCount(); ++i)
                names.push_back(settings.get(i)->name().getUTF8());
            std::vector<std::string> const common = {"name",
                                                     "analytic_camera",
                                                     "analytic_area",
                                                     "analytic_timelimit",
                                                     "analytic_framelimit",
                                                     "analytic_enabled",
                                                     "original",
                                                     "analytic_needarea",
                                                     "analytic_needpreview",
                                                     "grp_analytics"};
            auto const first = std::find(names.begin(), names.end(), "name");
            std::string listedNames;
            for (auto name = first; name != names.end(); ++name)
                listedNames += *name + " ";
            std::string commonNames;
            for (std::string const& name : common)
                commonNames += name + " ";
            // The group's end has no name.
            commonNames += kind.grouped + std::string(" analytic_reset ") + kind.hidden;
            CHECK_CASE_EQUAL(key, commonNames, listedNames);

            CHECK_CASE_EQUAL(key, -1, object->getLinkedAreaId());
            CHECK_CASE_EQUAL(key, 1, settings.getI(US("analytic_timelimit")));
            CHECK_CASE_EQUAL(key, 25, settings.getI(US("analytic_framelimit")));
            CHECK_CASE(key, !object->isEnabled() && !object->isDetected());
            CHECK_CASE_EQUAL(key, kind.needsArea, object->needsArea());
            CHECK_CASE(key, object->needsPreview());
            for (char const* unsaved : {"analytic_needarea", "analytic_needpreview", "analytic_reset"})
                CHECK_CASE(unsaved, (settings.getFlags(dvr::UString::fromUTF8(unsaved)) & DVR_SETTING_NOSAVE) != 0);
            CHECK_CASE(key, settings.get(US("analytic_enabled"))->control_type == DVR_CHECKBOX);
            CHECK_CASE(key, settings.get(US("analytic_reset"))->control_type == DVR_BUTTON);
        }
    }

    TEST_FIXTURE(ObjectFixture, EnabledMeansExactlyOne)
    {
        struct Case {
            char const* value;
            bool enabled;
        } const cases[] = {{"1", true}, {"2", false}, {"0", false}, {"-1", false}};
        for (Case const& c : cases) {
            objectLine(*detector, "analytic_enabled", "int", c.value);
            CHECK_CASE_EQUAL(c.value, c.enabled, detector->isEnabled());
        }
    }

    // A change of the value emits it once; the same value again emits nothing.
    TEST_FIXTURE(ObjectFixture, TheDetectionSignalCarriesEachChange)
    {
        detector->setDetected(1);
        detector->setDetected(1);
        CHECK(detector->isDetected());
        detector->setDetected(3);
        detector->setDetected(0);
        CHECK((std::vector<int>{1, 3, 0}) == heard.values);
        CHECK(!detector->isDetected());
    }

    // Pressing the button resets every time; disabling with "0" clears the detection (signalled only
    // when it was set) and resets; "00" is stored as 0 but does neither.
    TEST_FIXTURE(ObjectFixture, ResetAndDisablingForgetTheDetection)
    {
        detector->getSettingSet()->setI(US("analytic_reset"), 1);
        detector->getSettingSet()->setI(US("analytic_reset"), 1);
        CHECK_EQUAL(2, detector->resets);

        objectLine(*detector, "analytic_enabled", "int", "1");
        detector->setDetected(1);
        objectLine(*detector, "analytic_enabled", "int", "0");
        CHECK_EQUAL(3, detector->resets);
        CHECK((std::vector<int>{1, 0}) == heard.values);
        objectLine(*detector, "analytic_enabled", "int", "0");
        CHECK_EQUAL(4, detector->resets);
        CHECK_EQUAL(2u, heard.values.size());

        objectLine(*detector, "analytic_enabled", "int", "1");
        detector->setDetected(1);
        objectLine(*detector, "analytic_enabled", "int", "00");
        CHECK(!detector->isEnabled() && detector->isDetected());
        CHECK_EQUAL(4, detector->resets);
        // A text line of the same setting is stored and does nothing else.
        objectLine(*detector, "analytic_reset", "string", "1");
        CHECK_EQUAL(4, detector->resets);
    }

    // The linked area is a copy of the camera's area; a camera or an area that does not exist gives
    // the empty area with id -1, and checking it unlinks the object.
    TEST_FIXTURE(ObjectFixture, TheLinkedAreaAndItsCheck)
    {
        CHECK(
            api.changeArea(3, [](analytics::ROI& area) { area.readPointsFromString(US("0.1,0.1,0.9,0.1,0.5,0.9")); }));
        detector->getSettingSet()->setSn(US("analytic_camera"), camera.getName());
        detector->getSettingSet()->setIn(US("analytic_area"), 3);
        analytics::ROI const linked = detector->getLinkedArea();
        CHECK(linked.getId() == 3 && linked.pointCount() == 3);
        CHECK(detector->checkArea(linked));
        CHECK_EQUAL(3, detector->getLinkedAreaId());

        struct Case {
            char const* name;
            char const* camera;
            int area;
        } const cases[] = {{"no such camera", "elsewhere", 3},
                           {"area 12", nullptr, 12},
                           {"area -5", nullptr, -5},
                           {"free area", nullptr, 4}};
        for (Case const& c : cases) {
            detector->getSettingSet()->setSn(US("analytic_camera"),
                                             c.camera != nullptr ? dvr::UString::fromUTF8(c.camera) : camera.getName());
            detector->getSettingSet()->setIn(US("analytic_area"), c.area);
            analytics::ROI const none = detector->getLinkedArea();
            CHECK_CASE(c.name, none.getId() == (c.area == 4 ? 4 : -1) && !none.isValid());
            CHECK_CASE(c.name, !detector->checkArea(none));
            CHECK_CASE_EQUAL(c.name, -1, detector->getLinkedAreaId());
            CHECK_CASE(c.name, !detector->checkArea(none));
        }
    }

    // Setting "analytic_camera" attaches the object to that camera's list of its kind, once; an
    // unknown camera attaches it nowhere.
    TEST_FIXTURE(ObjectFixture, SettingTheCameraAttachesTheObject)
    {
        auto const wire = add<analytics::TripWire_Object>("");
        auto const tamper = add<analytics::TamperDetector_Object>("");
        wire->getSettingSet()->setS(US("analytic_camera"), camera.getName());
        tamper->getSettingSet()->setS(US("analytic_camera"), camera.getName());
        detector->getSettingSet()->setS(US("analytic_camera"), US("no-such-camera"));
        CHECK(api.getMotionDetectors().empty());
        detector->getSettingSet()->setS(US("analytic_camera"), camera.getName());
        detector->getSettingSet()->setS(US("analytic_camera"), camera.getName());
        CHECK(namesOf(api.getMotionDetectors()) == std::vector<std::string>{detector->getName().getUTF8()});
        CHECK(namesOf(api.getTripwires()) == std::vector<std::string>{wire->getName().getUTF8()});
        CHECK(!api.canAddAnalytics(analytics::Type::TamperDetector));
        CHECK_EQUAL(camera.getName().getUTF8(), detector->getSettingSet()->getS(US("analytic_camera")).getUTF8());
    }
}
