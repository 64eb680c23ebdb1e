// Tests of the published analytics results: the response entities under "analytics_responses" with
// their counter and notifications, and the camera's motion step that runs every attached analytics
// object kind by kind and publishes each run.
#include "devices/analytics_responses.h"

#include "devices/analytics_motion_analyzer.h"
#include "devices/analytics_motion_detector.h"
#include "devices/analytics_tamper_detector.h"
#include "devices/analytics_trip_wire.h"
#include "devices/tests/analytics_fixture.h"
#include "image/image.h"
#include "objects/analytics_response.h"
#include "objects/entity_manager.h"
#include "objects/local_host.h"
#include "objects/setting_set.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using dvr::US;

// Notes the flags the group of responses passes on, with the path of the node each concerns.
class GroupWitness : public dvrObserver {
public:
    explicit GroupWitness(dvrNotifier& group)
    {
        for (dvrNotifyFlag flag : {DVR_NOTIFY_CHILD_ADDED, DVR_NOTIFY_PROPERTY_UPDATED})
            group.addObserver(this, flag);
    }
    ~GroupWitness() override { detachNotifiers(); }

    using dvrObserver::receiveNotify;
    void receiveNotify(dvrNotifier*, dvrNotifyFlag flag, dvrNotifyData* data) override
    {
        auto const* const node = dynamic_cast<dvrEntityNode const*>(data);
        seen.push_back(std::to_string(flag) + " " + (node != nullptr ? node->getPath().getPathText().getUTF8() : "?"));
    }

    std::vector<std::string> seen;
};

// A camera of the fixture with this recorder's entity tree and host id 777.
struct ResponsesFixture : analytics_fixture::AnalyticsFixture {
    // The response of the object name, or an empty handle.
    dvrSharedObject<analytics::Response> response(dvr::UString const& name) const
    {
        auto const elements = manager->analytics_responses.getElements();
        auto const found = elements->find(dvrEntityId(name, US("777")));
        return found != elements->end() ? found->second : dvrSharedObject<analytics::Response>();
    }

    // "camera area analytic detected count" of the object's response; "none" without one.
    std::string published(dvr::UString const& name) const
    {
        dvrSharedObject<analytics::Response> const found = response(name);
        if (!found)
            return "none";
        return found->cameraId.serialize().getUTF8() + " " + found->areaId.serialize().getUTF8() + " " +
               found->analyticId.serialize().getUTF8() + " " + found->detected.serialize().getUTF8() + " " +
               found->detectedint.serialize().getUTF8();
    }

    std::unique_ptr<dvrEntityManager> manager = std::make_unique<dvrEntityManager>();
    dvr::LocalHost::ThreadOverride host{777};
    dvr::EntityManagerOverride managerOverride{manager.get()};
};

// A flat grey picture of that luma.
dvrImage flatPicture(std::uint8_t luma = 16)
{
    dvrImage picture(352, 288, dvr::YUV420P, std::nullopt, 16);
    for (unsigned plane = 0; plane < 3; ++plane)
        std::memset(const_cast<std::uint8_t*>(picture.getPlane(plane)), plane == 0 ? luma : 128,
                    static_cast<std::size_t>(picture.getLinesize(plane)) * picture.getPlaneHeight(plane));
    return picture;
}

// An enabled object attached to the camera by its "analytic_camera" line, linked to the area.
template <typename T> dvrSharedObject<T> attached(ResponsesFixture& fixture, dvrCamera const& camera, int area)
{
    dvrSharedObject<T> const object = fixture.add<T>("");
    object->getSettingSet()->setI(US("analytic_enabled"), 1);
    object->getSettingSet()->setI(US("analytic_area"), area);
    object->getSettingSet()->setS(US("analytic_camera"), camera.getName());
    return object;
}

} // namespace

SUITE(AnalyticsResponses)
{
    // A response is announced once, after its first values; later calls notify only what changed,
    // in the order detected, analyticId, areaId, cameraId, detectedint.
    TEST_FIXTURE(ResponsesFixture, AResponseIsAnnouncedOnceAndNotifiesItsChanges)
    {
        GroupWitness witness(manager->analytics_responses);
        std::string const path = "analytics_responses/door@777";
        analytics::createAnalyticsResponse(US("cam"), US("door"), US("2"), true);
        std::vector<std::string> const first = {"20 " + path + "/detected",    "20 " + path + "/analyticId",
                                                "20 " + path + "/areaId",      "20 " + path + "/cameraId",
                                                "20 " + path + "/detectedint", "18 " + path};
        CHECK(first == witness.seen);
        CHECK_EQUAL("cam 2 door 1 1", published(US("door")));
        REQUIRE CHECK(response(US("door")));
        CHECK_EQUAL(path, response(US("door"))->getPath().getPathText().getUTF8());

        witness.seen.clear();
        analytics::createAnalyticsResponse(US("cam"), US("door"), US("2"), true);
        CHECK(std::vector<std::string>{"20 " + path + "/detectedint"} == witness.seen);
        witness.seen.clear();
        analytics::createAnalyticsResponse(US("cam"), US("door"), US("-1"), false);
        CHECK((std::vector<std::string>{"20 " + path + "/detected", "20 " + path + "/areaId"}) == witness.seen);
        witness.seen.clear();
        analytics::createAnalyticsResponse(US("cam"), US("door"), US("-1"), false);
        CHECK(witness.seen.empty());
        // Counting goes on from the last value.
        analytics::createAnalyticsResponse(US("cam"), US("door"), US("-1"), true);
        CHECK_EQUAL("cam -1 door 1 3", published(US("door")));

        // A first run without detection announces "0" and "0".
        analytics::createAnalyticsResponse(US("cam"), US("gate"), US("-1"), false);
        CHECK_EQUAL("cam -1 gate 0 0", published(US("gate")));
        CHECK_EQUAL(2u, manager->analytics_responses.getElements()->size());
    }

    TEST_FIXTURE(ResponsesFixture, TheCounterRunsFromOneTo1337)
    {
        for (int run = 0; run < 1337; ++run)
            analytics::createAnalyticsResponse(US("cam"), US("door"), US("0"), true);
        CHECK_EQUAL("cam 0 door 1 1337", published(US("door")));
        analytics::createAnalyticsResponse(US("cam"), US("door"), US("0"), true);
        CHECK_EQUAL("cam 0 door 1 1", published(US("door")));

        // The counter's text form: the whole text must be one number, leading blanks allowed.
        dvrSharedObject<analytics::Response> const door = response(US("door"));
        struct Case {
            char const* text;
            char const* after;
        } const cases[] = {{"42", "42"}, {" 42", "42"}, {"42 ", "42"}, {"4x", "42"}, {"", "42"}, {"0", "0"}};
        for (Case const& c : cases) {
            door->detectedint.deserialize(dvr::UString::fromUTF8(c.text));
            CHECK_CASE_EQUAL(c.text, c.after, door->detectedint.serialize().getUTF8());
        }
    }

    TEST_FIXTURE(ResponsesFixture, WithoutAnEntityManagerNothingIsPublished)
    {
        {
            dvr::EntityManagerOverride const none(nullptr);
            analytics::createAnalyticsResponse(US("cam"), US("door"), US("0"), true);
        }
        CHECK_EQUAL("none", published(US("door")));
    }

    // Every attached object of the four kinds runs on each picture and publishes the state it has
    // afterwards: camera, area (an object whose area has no points unlinks itself) and detection.
    TEST_FIXTURE(ResponsesFixture, TheMotionStepRunsEveryAttachedObjectAndPublishesIt)
    {
        CHECK(api.changeArea(2, [](analytics::ROI& area) { area.readPointsFromString(US("0,0,1,0,1,1")); }));
        auto const detector = attached<analytics::MotionDetector_Object>(*this, camera, 2);
        auto const analyzer = attached<analytics::MotionAnalyzer_Object>(*this, camera, 2);
        auto const wire = attached<analytics::TripWire_Object>(*this, camera, 5);
        auto const tamper = attached<analytics::TamperDetector_Object>(*this, camera, -1);
        auto const idle = attached<analytics::TripWire_Object>(*this, camera, 2);
        idle->getSettingSet()->setI(US("analytic_enabled"), 0);
        std::string const cam = camera.getName().getUTF8();

        camera.setImage(flatPicture());
        CHECK_EQUAL(0, camera.motionDetect()); // the reference: no comparison, no motion grid yet
        CHECK_EQUAL("none", published(detector->getName()));
        CHECK_EQUAL("none", published(analyzer->getName()));
        CHECK_EQUAL(cam + " -1 " + wire->getName().getUTF8() + " 0 0", published(wire->getName()));
        CHECK_EQUAL(-1, wire->getLinkedAreaId());
        CHECK_EQUAL(cam + " -1 " + tamper->getName().getUTF8() + " 0 0", published(tamper->getName()));
        // Disabled objects are published too, and keep their area.
        CHECK_EQUAL(cam + " 2 " + idle->getName().getUTF8() + " 0 0", published(idle->getName()));

        camera.setImage(flatPicture(216)); // motion everywhere, so inside the detector's area
        tamper->setDetected(1);
        camera.motionDetect();
        CHECK_EQUAL(cam + " 2 " + detector->getName().getUTF8() + " 1 1", published(detector->getName()));
        CHECK_EQUAL(cam + " 2 " + analyzer->getName().getUTF8() + " 0 0", published(analyzer->getName()));
        CHECK_EQUAL(cam + " -1 " + tamper->getName().getUTF8() + " 1 1", published(tamper->getName()));
        // The enabled detector's merged grid is the camera's motion now.
        REQUIRE CHECK(bool(camera.motion().getMotion()));
        CHECK_EQUAL(0, camera.motion().getMotion()->getData()[0]);

        camera.motionDetect(); // the bright picture has become the reference: no motion
        CHECK_EQUAL(cam + " 2 " + detector->getName().getUTF8() + " 0 1", published(detector->getName()));
        CHECK_EQUAL(cam + " -1 " + tamper->getName().getUTF8() + " 1 2", published(tamper->getName()));
    }

    // An object given another camera stops running on the old one, which forgets it at its next
    // picture; the new camera runs and publishes it.
    TEST_FIXTURE(ResponsesFixture, AnObjectMovedToAnotherCameraStopsRunningOnTheOldOne)
    {
        dvrSharedObject<camera_fixture::PlainCamera> const other = addCamera();
        auto const wire = attached<analytics::TripWire_Object>(*this, camera, -1);
        auto const tamper = attached<analytics::TamperDetector_Object>(*this, camera, -1);
        camera.setImage(flatPicture());
        other->setImage(flatPicture());
        camera.motionDetect();
        std::string const here = camera.getName().getUTF8();
        std::string const there = other->getName().getUTF8();
        CHECK_EQUAL(here + " -1 " + wire->getName().getUTF8() + " 0 0", published(wire->getName()));

        wire->getSettingSet()->setS(US("analytic_camera"), other->getName());
        tamper->getSettingSet()->setS(US("analytic_camera"), other->getName());
        CHECK_EQUAL(1u, other->getAnalyticsAPI().getTripwires().size());
        other->motionDetect();
        CHECK_EQUAL(there + " -1 " + wire->getName().getUTF8() + " 0 0", published(wire->getName()));
        wire->setDetected(1);
        camera.motionDetect();
        CHECK_EQUAL(there + " -1 " + wire->getName().getUTF8() + " 0 0", published(wire->getName()));
        CHECK(api.getTripwires().empty());
        CHECK(api.canAddAnalytics(analytics::Type::TamperDetector));
        other->motionDetect();
        CHECK_EQUAL(there + " -1 " + wire->getName().getUTF8() + " 1 1", published(wire->getName()));
    }
}
