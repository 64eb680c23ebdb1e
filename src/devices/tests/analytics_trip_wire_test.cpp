// Tests of the trip wire: the fading motion history, the regions it keeps, and the crossings of its
// line counted by direction, once per new contact.
#include "devices/analytics_trip_wire.h"

#include "devices/tests/analytics_fixture.h"
#include "objects/setting_set.h"
#include "runtime/signal.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <string>
#include <vector>

namespace {

using dvr::US;

// A grid whose cells in columns left..right of rows top..bottom move.
dvrMotion movingBlock(int left, int top, int right, int bottom)
{
    dvrMotion const grid(new dvrMotionBuffer());
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            grid->getData()[y * 44 + x] = 1;
    grid->setStale();
    return grid;
}

dvrMotion stillGrid()
{
    return dvrMotion(new dvrMotionBuffer());
}

// The detection values signalled, as digits.
class WireSignals : public dvr::Slot<int> {
public:
    ~WireSignals() override { disconnectAll(dvr::WaitMode::Wait); }
    void receiveSignal(int value) override { text += std::to_string(value); }
    std::string text;
};

// An enabled trip wire on the fixture's camera linked to area 0, a line of the points given (by
// default across the middle from (0.2, 0.5) to (0.8, 0.5), at row 18 of the grid, normal pointing
// down), with every detection value it signals.
struct WireFixture : analytics_fixture::AnalyticsFixture {
    explicit WireFixture(char const* points = "0.2,0.5,0.8,0.5", analytics::RoiType type = analytics::RoiType::Line)
    {
        setLine(points, type);
        settings.setS(US("analytic_camera"), camera.getName());
        settings.setI(US("analytic_area"), 0);
        settings.setI(US("analytic_enabled"), 1);
        wire->detectionSignal.connect(heard);
    }

    void setLine(char const* points, analytics::RoiType type = analytics::RoiType::Line)
    {
        api.changeArea(0, [points, type](analytics::ROI& area) {
            area.readPointsFromString(dvr::UString::fromUTF8(points));
            area.setType(type);
        });
    }

    analytics::TripWire_Result step(dvrMotion const& motion)
    {
        wire->setParams(motion);
        analytics::TripWire_Result result;
        wire->execute(result);
        return result;
    }

    std::size_t activeCount()
    {
        std::vector<analytics::TripWireSegment> active;
        wire->fillActiveSegments(active);
        return active.size();
    }

    dvrSharedObject<analytics::TripWire_Object> wire = add<analytics::TripWire_Object>("");
    dvrSettingSet& settings = *wire->getSettingSet();
    WireSignals heard; // disconnects before the object goes
    std::string& signalled = heard.text;
};

} // namespace

SUITE(AnalyticsTripWire)
{
    TEST_FIXTURE(WireFixture, ANewTripWireHasItsDefaults)
    {
        auto const wire = add<analytics::TripWire_Object>("");
        dvrSettingSet const& settings = *wire->getSettingSet();
        CHECK_EQUAL("tripwire", settings.getType().getUTF8());
        CHECK_EQUAL(10, settings.getI(US("tripwire_historylength")));
        CHECK_EQUAL("nodirection", settings.getS(US("tripwire_direction")).getUTF8());
        CHECK_EQUAL(0, settings.getI(US("tripwire_drawhistory")));
    }

    // A region below the line has its centre on the side the normal points to: "indirection"; one
    // above it on the other side: "outdirection"; one centred on the line has no side. A box of 4
    // cells is no region; one of 5 in a row is.
    TEST(CrossingsCountByDirection)
    {
        struct Case {
            char const* name;
            int left, top, right, bottom;
            char const* direction;
            int count;
        };
        Case const cases[] = {
            {"below in", 20, 18, 22, 19, "indirection", 1},   {"below out", 20, 18, 22, 19, "outdirection", 0},
            {"below any", 20, 18, 22, 19, "nodirection", 1},  {"above in", 20, 17, 22, 18, "indirection", 0},
            {"above out", 20, 17, 22, 18, "outdirection", 1}, {"above any", 20, 17, 22, 18, "nodirection", 1},
            {"on in", 20, 17, 21, 19, "indirection", 0},      {"on out", 20, 17, 21, 19, "outdirection", 0},
            {"on any", 20, 17, 21, 19, "nodirection", 1},     {"other text", 20, 18, 22, 19, "sideways", 0},
            {"2 x 2", 20, 18, 21, 19, "nodirection", 0},      {"row of 5", 20, 18, 24, 18, "nodirection", 1},
            {"apart", 20, 25, 22, 26, "nodirection", 0},
        };
        for (Case const& c : cases) {
            WireFixture fixture;
            fixture.settings.setS(US("tripwire_direction"), dvr::UString::fromUTF8(c.direction));
            analytics::TripWire_Result const result = fixture.step(movingBlock(c.left, c.top, c.right, c.bottom));
            CHECK_CASE_EQUAL(c.name, c.count > 0, result.detected);
            CHECK_CASE_EQUAL(c.name, c.count > 0 ? "1" : "", fixture.signalled);
        }
    }

    // With length L a moving cell holds 255 and loses 255 / L per still picture: a region lasts
    // that many still pictures. A length below 1 fades as 1 does.
    TEST(TheHistoryFadesByTheLength)
    {
        struct Case {
            int length;
            int stillPictures; // during which the region still touches the line
        };
        Case const cases[] = {{10, 10}, {1, 0}, {3, 2}, {70, 84}, {0, 0}, {-4, 0}};
        for (Case const& c : cases) {
            WireFixture fixture;
            fixture.settings.setIn(US("tripwire_historylength"), c.length);
            fixture.step(movingBlock(20, 18, 22, 19));
            int lasted = 0;
            while (lasted < 100) {
                fixture.step(stillGrid());
                if (fixture.activeCount() == 0)
                    break;
                ++lasted;
            }
            CHECK_CASE_EQUAL(c.length, c.stillPictures, lasted);
        }
    }

    // A region that keeps touching counts once; after one picture without contact it counts anew.
    TEST_FIXTURE(WireFixture, ALastingContactCountsOnce)
    {
        settings.setI(US("tripwire_historylength"), 1);
        CHECK(step(movingBlock(20, 18, 22, 19)).detected);
        CHECK(!step(movingBlock(20, 18, 22, 19)).detected);
        CHECK(!step(movingBlock(21, 18, 23, 19)).detected);
        CHECK_EQUAL(1u, activeCount());
        CHECK(!step(stillGrid()).detected);
        CHECK_EQUAL(0u, activeCount());
        CHECK(step(movingBlock(20, 18, 22, 19)).detected);
        CHECK_EQUAL("101", signalled);
        // A step without a grid counts as a still picture.
        CHECK(!step(dvrMotion()).detected);
        CHECK_EQUAL(0u, activeCount());
        CHECK_EQUAL("1010", signalled);
    }

    // One region newly touching three segments of a polyline counts three crossings.
    TEST(ARegionAcrossAPolylineCountsEachSegment)
    {
        WireFixture fixture("0.2,0.5,0.3,0.5,0.4,0.5,0.5,0.5");
        CHECK(fixture.step(movingBlock(9, 18, 21, 19)).detected);
        CHECK_EQUAL("3", fixture.signalled);
        CHECK_EQUAL(3u, fixture.activeCount());
    }

    // Two regions newly touching one segment from either side: the one found first (its first cell
    // in column order) decides, once.
    TEST(TheFirstRegionFoundDecides)
    {
        for (char const* direction : {"indirection", "outdirection"}) {
            WireFixture fixture;
            fixture.settings.setS(US("tripwire_direction"), dvr::UString::fromUTF8(direction));
            dvrMotion const motion = movingBlock(10, 18, 12, 19); // below, found first
            dvrMotion const above = movingBlock(30, 17, 32, 18);
            for (int i = 0; i < 1584; ++i)
                motion->getData()[i] |= above->getData()[i];
            motion->setStale();
            fixture.step(motion);
            CHECK_CASE_EQUAL(direction, std::string(direction) == "indirection" ? "1" : "", fixture.signalled);
        }
    }

    // A closed area or a disabled trip wire never changes the detection; a line of one point has
    // no segments.
    TEST(StepsThatCountNothing)
    {
        {
            WireFixture closed("0.2,0.5,0.8,0.5", analytics::RoiType::Closed);
            closed.wire->setDetected(2);
            closed.signalled.clear();
            CHECK(!closed.step(movingBlock(20, 18, 22, 19)).detected);
            CHECK(closed.wire->isDetected());
            CHECK_EQUAL(0, closed.wire->getLinkedAreaId());
        }
        {
            WireFixture disabled;
            disabled.settings.setIn(US("analytic_enabled"), 0);
            CHECK(!disabled.step(movingBlock(20, 18, 22, 19)).detected);
            CHECK_EQUAL("", disabled.signalled);
            disabled.settings.setIn(US("analytic_enabled"), 1);
            CHECK(disabled.step(stillGrid()).detected == false);
            CHECK_EQUAL(0u, disabled.activeCount()); // the history did not grow while disabled
        }
        {
            WireFixture point("0.5,0.5");
            CHECK(!point.step(movingBlock(20, 17, 24, 19)).detected);
            CHECK_EQUAL("", point.signalled);
            CHECK_EQUAL(0, point.wire->getLinkedAreaId());
        }
    }

    // The segments are built once; a moved line takes effect after a reset.
    TEST_FIXTURE(WireFixture, AMovedLineTakesEffectAfterAReset)
    {
        settings.setI(US("tripwire_historylength"), 1);
        step(stillGrid());
        setLine("0.2,0.8,0.8,0.8"); // row 28.8
        CHECK(!step(movingBlock(20, 28, 22, 29)).detected);
        step(stillGrid());
        settings.setI(US("analytic_reset"), 1);
        CHECK(step(movingBlock(20, 28, 22, 29)).detected);
    }
}
