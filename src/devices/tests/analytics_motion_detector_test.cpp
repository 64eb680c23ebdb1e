// Tests of the motion detector: its settings, its score inside the linked area and the runs it
// leaves alone.
#include "devices/analytics_motion_detector.h"

#include "devices/tests/analytics_fixture.h"
#include "image/image.h"
#include "objects/setting_set.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using dvr::US;

// A 352 x 288 picture (cells of 8 x 8 pixels) of luma 50.
dvrImage evenPicture()
{
    dvrImage picture(352, 288, dvr::YUV420P, std::nullopt, 16);
    for (unsigned plane = 0; plane < 3; ++plane)
        std::memset(const_cast<std::uint8_t*>(picture.getPlane(plane)), plane == 0 ? 50 : 128,
                    static_cast<std::size_t>(picture.getLinesize(plane)) * picture.getPlaneHeight(plane));
    return picture;
}

// The flat picture with the first pixels of the cell (column, row) raised by the differences.
dvrImage changedPicture(unsigned column, unsigned row, std::vector<int> const& differences)
{
    dvrImage const picture = evenPicture();
    auto* const luma = const_cast<std::uint8_t*>(picture.getPlane(0));
    for (unsigned i = 0; i < differences.size(); ++i)
        luma[(row * 8 + i / 8) * static_cast<unsigned>(picture.getLinesize(0)) + column * 8 + i % 8] =
            static_cast<std::uint8_t>(50 + differences[i]);
    return picture;
}

// An enabled detector on the fixture's camera, linked to area 0, the left half of the picture.
// Sensitivity 64 and noise filter 1 make a cell's level the sum of its 64 pixel differences times
// 10 / 64, so that the tests can choose exact levels.
struct DetectorFixture : analytics_fixture::AnalyticsFixture {
    DetectorFixture()
    {
        api.changeArea(0, [](analytics::ROI& area) { area.readPointsFromString(US("0,0,0.5,0,0.5,1,0,1")); });
        dvrSettingSet& settings = *detector->getSettingSet();
        settings.setS(US("analytic_camera"), camera.getName());
        settings.setI(US("analytic_area"), 0);
        settings.setI(US("analytic_enabled"), 1);
        settings.setI(US("motiondetector_sensitivity"), 64);
        settings.setI(US("motiondetector_noisefilter"), 1);
    }

    analytics::MotionDetector_Result run(dvrImage const& current)
    {
        detector->setParams(reference, current);
        analytics::MotionDetector_Result result;
        detector->execute(result);
        return result;
    }

    dvrSharedObject<analytics::MotionDetector_Object> detector = add<analytics::MotionDetector_Object>("");
    dvrImage reference = evenPicture();
};

} // namespace

SUITE(AnalyticsMotionDetector)
{
    TEST_FIXTURE(DetectorFixture, ANewDetectorHasItsDefaults)
    {
        auto const detector = add<analytics::MotionDetector_Object>("");
        dvrSettingSet const& settings = *detector->getSettingSet();
        CHECK_EQUAL("motiondetector", settings.getType().getUTF8());
        CHECK_EQUAL(50, settings.getI(US("motiondetector_sensitivity")));
        CHECK_EQUAL(50, settings.getI(US("motiondetector_noisefilter")));
        auto const sensitivity = settings.get(US("motiondetector_sensitivity"));
        REQUIRE CHECK(sensitivity != nullptr);
        CHECK(sensitivity->tooltip.getUTF8().find("`Highlight motion'") != std::string::npos);
    }

    // The score is the sum of the area's cell levels divided by 8, counted only above 7.
    TEST_FIXTURE(DetectorFixture, TheScoreCountsFromLevelsAddingUpTo64)
    {
        struct Case {
            char const* name;
            std::vector<int> differences; // in cell (3, 3), inside the area
            int level;
            int score;
        };
        Case const cases[] = {
            {"no change", {}, 0, 0},
            {"level 63", {101, 101, 101, 101}, 63, 0},
            {"level 64", {100, 100, 105, 105}, 64, 8},
            {"saturated", std::vector<int>(64, 200), 255, 31},
        };
        for (Case const& c : cases) {
            analytics::MotionDetector_Result const result = run(changedPicture(3, 3, c.differences));
            CHECK_CASE_EQUAL(c.name, c.score, result.score);
            CHECK_CASE_EQUAL(c.name, c.score != 0, result.detected);
            CHECK_CASE_EQUAL(c.name, c.score != 0, detector->isDetected());
            REQUIRE CHECK_CASE(c.name, bool(result.motion));
            CHECK_CASE_EQUAL(c.name, c.level, int(result.motion->getData()[3 * 44 + 3]));
        }
    }

    TEST_FIXTURE(DetectorFixture, MotionOutsideTheAreaIsNeverCounted)
    {
        analytics::MotionDetector_Result const result = run(changedPicture(30, 3, std::vector<int>(64, 200)));
        CHECK_EQUAL(0, result.score);
        CHECK(!result.detected);
        REQUIRE CHECK(bool(result.motion));
        CHECK_EQUAL(0, int(result.motion->getData()[3 * 44 + 30]));
    }

    TEST_FIXTURE(DetectorFixture, NoiseFilter100IgnoresEveryDifference)
    {
        detector->getSettingSet()->setI(US("motiondetector_noisefilter"), 100);
        CHECK_EQUAL(0, run(changedPicture(3, 3, std::vector<int>(64, 200))).score);
    }

    // Runs that do not compare leave the record as the caller made it and the detection as it was.
    TEST_FIXTURE(DetectorFixture, RunsWithoutComparisonLeaveRecordAndDetection)
    {
        dvrImage const moving = changedPicture(3, 3, std::vector<int>(64, 200));
        CHECK(run(moving).detected);
        detector->getSettingSet()->setIn(US("analytic_enabled"), 0); // silently: the detection stays
        analytics::MotionDetector_Result const disabled = run(moving);
        CHECK(!disabled.detected);
        CHECK(!disabled.motion);
        CHECK_EQUAL(0, disabled.score);
        CHECK(detector->isDetected());

        detector->getSettingSet()->setIn(US("analytic_enabled"), 1);
        api.changeArea(0, [](analytics::ROI& area) { area.clear(); });
        CHECK(!run(moving).detected);
        CHECK(detector->isDetected());
        CHECK_EQUAL(-1, detector->getLinkedAreaId());
    }

    TEST_FIXTURE(DetectorFixture, TheSamePairGivesTheSameResultAcrossAReset)
    {
        dvrImage const moving = changedPicture(3, 3, {100, 100, 105, 105});
        CHECK_EQUAL(8, run(moving).score);
        detector->getSettingSet()->setI(US("analytic_reset"), 1);
        CHECK_EQUAL(8, run(moving).score);
    }

    // A reference without pixels counts as motion without a grid; a current picture without pixels,
    // one sharing the reference's pixels or a 1 x 1 pair as none.
    TEST_FIXTURE(DetectorFixture, UnusablePictures)
    {
        reference = dvrImage();
        analytics::MotionDetector_Result const noReference = run(evenPicture());
        CHECK_EQUAL(8, noReference.score);
        CHECK(noReference.detected);
        CHECK(!noReference.motion);

        reference = evenPicture();
        CHECK_EQUAL(0, run(dvrImage()).score);
        CHECK_EQUAL(0, run(reference).score);
        CHECK(!detector->isDetected());

        // Pictures smaller than the grid give cells without samples: nothing to count.
        dvrImage const dark(1, 1, dvr::YUV420P, std::nullopt, 1);
        dvrImage const bright(1, 1, dvr::YUV420P, std::nullopt, 1);
        const_cast<std::uint8_t*>(dark.getPlane(0))[0] = 0;
        const_cast<std::uint8_t*>(bright.getPlane(0))[0] = 255;
        reference = dark;
        CHECK_EQUAL(0, run(bright).score);
        CHECK(!detector->isDetected());
    }
}
