// Tests of a camera's analytics interface: the kinds, registration by kind and name, objects that go
// away, which kinds are enabled, the areas of a camera.
#include "devices/tests/analytics_fixture.h"

#include "devices/analytics_api.h"
#include "devices/analytics_remote.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using analytics_fixture::AnalyticsFixture;
using analytics_fixture::namesOf;
using dvr::US;

} // namespace

SUITE(CameraAnalytics)
{
    TEST(TheKindsByTypeKey)
    {
        struct Case {
            char const* key;
            analytics::Type type;
            char const* shown;
        } const cases[] = {
            {"motiondetector", analytics::Type::MotionDetector, "Motion detector"},
            {"motionanalyzer", analytics::Type::MotionAnalyzer, "Motion analyzer"},
            {"tripwire", analytics::Type::TripWire, "Alert line"},
            {"tamperdetector", analytics::Type::TamperDetector, "Tampering detector"},
            {"TripWire", analytics::Type::None, ""},
            {"", analytics::Type::None, ""},
            {"analytics", analytics::Type::None, ""},
        };
        for (Case const& c : cases) {
            CHECK_CASE(c.key, analytics::getType(dvr::UString::fromUTF8(c.key)) == c.type);
            CHECK_CASE_EQUAL(c.key, c.shown, analytics::getShowableTypeString(dvr::UString::fromUTF8(c.key)).getUTF8());
            if (c.type != analytics::Type::None)
                CHECK_CASE_EQUAL(c.key, c.key, analytics::getTypeString(c.type).getUTF8());
        }
        CHECK(analytics::getTypeString(static_cast<analytics::Type>(5)).empty());
        CHECK(analytics::getShowableTypeString(static_cast<analytics::Type>(5)).empty());
        CHECK((std::vector<dvr::UString>{US("motiondetector"), US("motionanalyzer"), US("tripwire"),
                                         US("tamperdetector")}) == analytics::getAllTypesString());
    }

    TEST_FIXTURE(AnalyticsFixture, ObjectsAttachOncePerNameToTheListOfTheirTypeWord)
    {
        auto const first = add<analytics::MotionDetector_Object>("x");
        auto const second = add<analytics::MotionDetector_Object>("x");
        auto const wire = add<analytics::TripWire_Object>("x");
        CHECK(api.registerAnalytics(first));
        CHECK(api.registerAnalytics(second));
        CHECK(api.registerAnalytics(first));
        CHECK(api.registerAnalytics(wire));
        std::vector<std::string> const order = {first->getName().getUTF8(), second->getName().getUTF8()};
        CHECK(order == namesOf(api.getMotionDetectors()));
        CHECK(std::vector<std::string>{wire->getName().getUTF8()} == namesOf(api.getTripwires()));
        CHECK(api.getMotionAnalyzers().empty());
        CHECK(api.getTamperDetector().empty());

        // A type word that names no kind is refused; an object of another class than its type word
        // names is taken and attaches nothing.
        auto const stray = add<analytics::TamperDetector_Object>("x");
        stray->getSettingSet()->setType(US("map"));
        CHECK(!api.registerAnalytics(stray));
        auto const mislabelled = add<analytics::MotionAnalyzer_Object>("x");
        mislabelled->getSettingSet()->setType(US("tripwire"));
        CHECK(api.registerAnalytics(mislabelled));
        CHECK_EQUAL(1u, api.getTripwires().size());
        CHECK(api.getTamperDetector().empty() && api.getMotionAnalyzers().empty());
        CHECK(!api.registerAnalytics(dvrSharedObject<analytics::BaseObject>()));

        // By name: the object the core lists; none for an unknown name.
        auto const tamper = add<analytics::TamperDetector_Object>("x");
        CHECK(api.canAddAnalytics(analytics::Type::TamperDetector));
        CHECK(api.registerAnalytics(tamper->getName()));
        CHECK(!api.canAddAnalytics(analytics::Type::TamperDetector));
        CHECK(api.canAddAnalytics(analytics::Type::TripWire));
        CHECK(!api.registerAnalytics(US("no-such-object")));

        api.unregisterMyAnalytics();
        CHECK(api.getMotionDetectors().empty() && api.getTripwires().empty() && api.getTamperDetector().empty());
    }

    TEST_FIXTURE(AnalyticsFixture, ADeletedObjectDropsOutAndTheOthersStay)
    {
        auto kept = add<analytics::MotionDetector_Object>("x");
        auto gone = add<analytics::MotionDetector_Object>("x");
        CHECK(api.registerAnalytics(gone));
        CHECK(api.registerAnalytics(kept));
        devices.listed.clear();
        gone = {};
        CHECK(std::vector<std::string>{kept->getName().getUTF8()} == namesOf(api.getMotionDetectors()));
        {
            std::lock_guard<std::mutex> const locker(api.container().mutex());
            CHECK_EQUAL(2u, api.container().motionDetectors().size());
        }
        api.container().cleanInvalids();
        std::lock_guard<std::mutex> const locker(api.container().mutex());
        REQUIRE CHECK_EQUAL(1u, api.container().motionDetectors().size());
        CHECK(api.container().motionDetectors()[0].get() == kept);
    }

    // A mirror deleted because its camera went away (a remote camera gone, a link removed) leaves the
    // object on the other recorder alone: only a user's deletion reaches it.
    TEST_FIXTURE(AnalyticsFixture, AMirrorDeletedWithItsCameraDeletesNothingRemote)
    {
        struct Remote final : analytics::RemoteLink {
            explicit Remote(int& deletions) : deletions(deletions) {}
            void forwardSet(dvrCommand const&) override {}
            void renewSettings() override {}
            void deleteRemote() override { ++deletions; }
            int& deletions;
        };
        int deletions = 0;
        auto const kept = add<analytics::MotionDetector_Object>("x", "site");
        auto const mirror = add<analytics::MotionDetector_Object>("x", "site");
        kept->setRemoteLink(std::make_shared<Remote>(deletions));
        mirror->setRemoteLink(std::make_shared<Remote>(deletions));
        kept->deletedByUser();
        CHECK_EQUAL(1, deletions);

        auto doomed = std::make_unique<camera_fixture::PlainCamera>();
        CHECK(doomed->getAnalyticsAPI().registerAnalytics(mirror));
        devices.queued.clear();
        doomed.reset();
        REQUIRE CHECK_EQUAL(1u, devices.queued.size());
        mirror->deletedByUser(); // as the queued "del" line does
        CHECK_EQUAL(1, deletions);
    }

    // A camera that goes away deletes the analytics objects still attached to it, kind by kind, each
    // by a "del" line with its name as one parameter, queued under the system's rights.
    TEST_FIXTURE(AnalyticsFixture, ACameraGoingAwayDeletesItsAnalyticsObjects)
    {
        auto const tamper = add<analytics::TamperDetector_Object>("x");
        auto const wire = add<analytics::TripWire_Object>("x");
        auto const detector = add<analytics::MotionDetector_Object>("x");
        auto const analyzer = add<analytics::MotionAnalyzer_Object>("x");
        auto gone = add<analytics::MotionDetector_Object>("x");
        auto doomed = std::make_unique<camera_fixture::PlainCamera>();
        for (dvrSharedObject<analytics::BaseObject> const& object :
             {dvrSharedObject<analytics::BaseObject>(tamper), dvrSharedObject<analytics::BaseObject>(wire),
              dvrSharedObject<analytics::BaseObject>(detector), dvrSharedObject<analytics::BaseObject>(analyzer),
              dvrSharedObject<analytics::BaseObject>(gone)})
            CHECK(doomed->getAnalyticsAPI().registerAnalytics(object));
        devices.listed.pop_back();
        gone = {};
        devices.queued.clear();

        doomed.reset();
        std::vector<std::string> lines;
        for (camera_fixture::QueueServices::Queued const& queued : devices.queued) {
            CHECK(queued.system);
            CHECK_EQUAL(1u, queued.command.params);
            lines.push_back(queued.command.command.getUTF8() + " " + queued.command.param[0].getUTF8());
        }
        std::vector<std::string> const expected = {
            "del " + detector->getName().getUTF8(), "del " + analyzer->getName().getUTF8(),
            "del " + wire->getName().getUTF8(), "del " + tamper->getName().getUTF8()};
        CHECK(expected == lines);

        // A camera that is replaced lets go of all its objects first, its tamper detector too, so
        // that none of them is deleted with it; the new camera takes them up again.
        auto replaced = std::make_unique<camera_fixture::PlainCamera>();
        CHECK(replaced->getAnalyticsAPI().registerAnalytics(tamper));
        CHECK(replaced->getAnalyticsAPI().registerAnalytics(wire));
        replaced->getAnalyticsAPI().unregisterMyAnalytics();
        devices.queued.clear();
        replaced.reset();
        CHECK(devices.queued.empty());
    }

    // A kind is enabled while one live object of it is; expired entries and disabled objects count
    // for nothing, also before cleanInvalids drops them.
    TEST_FIXTURE(AnalyticsFixture, AKindIsEnabledWhileOneOfItsLiveObjectsIs)
    {
        std::vector<dvrSharedObject<analytics::TripWire_Object>> wires;
        for (int i = 0; i < 4; ++i) {
            wires.push_back(add<analytics::TripWire_Object>("x"));
            CHECK(api.registerAnalytics(wires.back()));
        }
        CHECK(!api.container().isEnabled(analytics::Type::TripWire));
        wires[0]->getSettingSet()->setIn(US("analytic_enabled"), 1);
        wires[3]->getSettingSet()->setIn(US("analytic_enabled"), 1);
        CHECK(api.container().isEnabled(analytics::Type::TripWire));
        CHECK(!api.container().isEnabled(analytics::Type::MotionDetector));
        CHECK(!api.container().isEnabled(static_cast<analytics::Type>(7)));
        CHECK(!api.container().isEnabled(analytics::Type::None));
        devices.listed.clear();
        wires[3] = {};
        CHECK(api.container().isEnabled(analytics::Type::TripWire));
        wires.clear();
        CHECK(!api.container().isEnabled(analytics::Type::TripWire));
        {
            std::lock_guard<std::mutex> const locker(api.container().mutex());
            CHECK_EQUAL(4u, api.container().lineDetectors().size());
        }
        api.container().cleanInvalids();
        std::lock_guard<std::mutex> const locker(api.container().mutex());
        CHECK(api.container().lineDetectors().empty());
    }

    // An area is in use while a live detector, analyzer or trip wire watches it; tamper detectors do
    // not count. The next free area is the first one without points.
    TEST_FIXTURE(AnalyticsFixture, AreasInUseAndTheNextFreeArea)
    {
        auto const wire = add<analytics::TripWire_Object>("x");
        auto const tamper = add<analytics::TamperDetector_Object>("x");
        CHECK(api.registerAnalytics(wire));
        CHECK(api.registerAnalytics(tamper));
        tamper->getSettingSet()->setIn(US("analytic_area"), 2);
        CHECK(!api.isAreaInUse(1));
        wire->getSettingSet()->setIn(US("analytic_area"), 1);
        CHECK(api.isAreaInUse(1));
        CHECK(!api.isAreaInUse(2));

        CHECK_EQUAL(10, api.roiCount());
        CHECK_EQUAL(0, api.getNextFreeRoiId());
        for (int id = 0; id < AnalyticsAPI::areaCount; ++id) {
            CHECK(api.changeArea(id, [](analytics::ROI& area) { area.readPointsFromString(US("0.1,0.1,0.5,0.5")); }));
            CHECK_EQUAL(id + 1 < AnalyticsAPI::areaCount ? id + 1 : -1, api.getNextFreeRoiId());
        }
        CHECK_EQUAL(10, api.validRoiCount());
        CHECK(api.changeArea(4, [](analytics::ROI& area) { area.clear(); }));
        CHECK_EQUAL(4, api.getNextFreeRoiId());
        std::vector<analytics::ROI> const areas = api.getAreas();
        REQUIRE CHECK_EQUAL(10u, areas.size());
        for (int id = 0; id < AnalyticsAPI::areaCount; ++id)
            CHECK_EQUAL(id, areas[static_cast<std::size_t>(id)].getId());
        CHECK_EQUAL(-1, api.getArea(10).getId());
    }
}
