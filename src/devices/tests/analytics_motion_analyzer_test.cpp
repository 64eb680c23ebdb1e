// Tests of the motion analyzer: the mean amount of moving cells in its area, the threshold in both
// modes with its time limit, and the limits the area gives the threshold.
#include "devices/analytics_motion_analyzer.h"

#include "devices/tests/analytics_fixture.h"
#include "objects/setting_set.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <string>
#include <vector>

namespace {

using dvr::US;

// A grid whose first count cells of the area's rows (row-major within columns 0 to 9) hold level,
// and whose cell (40, 30), outside the area, always moves at full level.
dvrMotion movingCells(int count, unsigned char level = 255)
{
    dvrMotion const grid(new dvrMotionBuffer());
    for (int i = 0; i < count; ++i)
        grid->getData()[(i / 10) * 44 + i % 10] = level;
    grid->getData()[30 * 44 + 40] = 255;
    grid->setStale();
    return grid;
}

// An enabled analyzer on the fixture's camera, linked to area 0: the 10 x 6 cells at the top left.
struct AnalyzerFixture : analytics_fixture::AnalyticsFixture {
    AnalyzerFixture()
    {
        api.changeArea(
            0, [](analytics::ROI& area) { area.readPointsFromString(US("0,0,0.2273,0,0.2273,0.1667,0,0.1667")); });
        settings.setS(US("analytic_camera"), camera.getName());
        settings.setI(US("analytic_area"), 0);
        settings.setI(US("analytic_enabled"), 1);
    }

    analytics::MotionAnalyzer_Result run(dvrMotion const& motion)
    {
        analyzer->setParams(motion);
        analytics::MotionAnalyzer_Result result;
        analyzer->execute(result);
        return result;
    }

    // Runs with these moving-cell counts; whether the analyzer detected after each.
    std::string runAll(std::vector<int> const& counts)
    {
        std::string detected;
        for (int const count : counts)
            detected += run(movingCells(count)).detected ? '1' : '0';
        return detected;
    }

    dvrSharedObject<analytics::MotionAnalyzer_Object> analyzer = add<analytics::MotionAnalyzer_Object>("");
    dvrSettingSet& settings = *analyzer->getSettingSet();
};

} // namespace

SUITE(AnalyticsMotionAnalyzer)
{
    TEST_FIXTURE(AnalyzerFixture, ANewAnalyzerHasItsDefaults)
    {
        auto const analyzer = add<analytics::MotionAnalyzer_Object>("");
        dvrSettingSet const& settings = *analyzer->getSettingSet();
        CHECK_EQUAL("motionanalyzer", settings.getType().getUTF8());
        CHECK_EQUAL("upper", settings.getS(US("analyzer_mode")).getUTF8());
        CHECK_EQUAL(50, analyzer->getMotionLimit());
        CHECK_EQUAL(0, settings.getI(US("analyzer_timelimit")));
        CHECK_EQUAL(5, settings.getI(US("analyzer_samples")));
        CHECK_EQUAL(0, analyzer->getMotionAmount());
        CHECK(settings.getFlags(US("analyzer_motionamount")) & DVR_SETTING_NOSAVE);
    }

    // Nothing is published for the first n runs; then the amount is the floor of the mean of the
    // last n counts.
    TEST_FIXTURE(AnalyzerFixture, TheAmountIsTheMeanOfTheLastCounts)
    {
        std::vector<int> const counts = {10, 10, 10, 10, 10, 40, 11};
        char const* const published[] = {"", "", "", "", "", "16", "16"};
        for (unsigned i = 0; i < counts.size(); ++i) {
            analytics::MotionAnalyzer_Result const result = run(movingCells(counts[i]));
            CHECK_CASE_EQUAL(i, published[i], settings.getS(US("analyzer_motionamount")).getUTF8());
            CHECK_CASE_EQUAL(i, i < 5 ? 0 : counts[i] * 255, result.motionSum);
        }
        CHECK_EQUAL(16, analyzer->getMotionAmount());

        // After a reset the window fills again.
        settings.setI(US("analytic_reset"), 1);
        settings.setI(US("analyzer_samples"), 2);
        CHECK_EQUAL("00", runAll({0, 0}));
        run(movingCells(5));
        CHECK_EQUAL(2, analyzer->getMotionAmount());
    }

    // A cell of level 1 moves as one of level 255 does, the sum adds the levels, and motion
    // outside the area never counts.
    TEST_FIXTURE(AnalyzerFixture, MovingCellsAreCountedInsideTheAreaOnly)
    {
        settings.setI(US("analyzer_samples"), 1);
        run(movingCells(0));
        analytics::MotionAnalyzer_Result const result = run(movingCells(7, 1));
        CHECK_EQUAL(7, analyzer->getMotionAmount());
        CHECK_EQUAL(7, result.motionSum);
        run(dvrMotion());
        CHECK_EQUAL(0, analyzer->getMotionAmount());
    }

    TEST_FIXTURE(AnalyzerFixture, TheConditionInBothModes)
    {
        struct Case {
            char const* mode;
            int threshold;
            int count;
            bool detected;
        };
        Case const cases[] = {
            {"upper", 20, 21, true}, {"upper", 20, 20, false}, {"upper", 20, 0, false},
            {"lower", 20, 19, true}, {"lower", 20, 20, false}, {"lower", 0, 0, false},
            {"lower", 1, 0, true},   {"Upper", 20, 60, false}, {"", 20, 0, false},
        };
        settings.setI(US("analyzer_samples"), 1);
        for (Case const& c : cases) {
            std::string const name =
                std::string(c.mode) + " " + std::to_string(c.threshold) + " " + std::to_string(c.count);
            settings.setI(US("analytic_reset"), 1);
            settings.setS(US("analyzer_mode"), dvr::UString::fromUTF8(c.mode));
            settings.setI(US("analyzer_threshold"), c.threshold);
            CHECK_CASE_EQUAL(name, std::string("0") + (c.detected ? "1" : "0"), runAll({c.count, c.count}));
            CHECK_CASE_EQUAL(name, c.detected, analyzer->isDetected());
        }
    }

    // The condition must hold on every picture for the time limit; one picture without it starts
    // the wait anew.
    TEST_FIXTURE(AnalyzerFixture, TheTimeLimitDelaysTheDetection)
    {
        settings.setI(US("analyzer_samples"), 1);
        settings.setI(US("analyzer_threshold"), 5);
        settings.setI(US("analyzer_timelimit"), 10);
        CHECK_EQUAL("00", runAll({0, 30}));
        clock.advance(dvrTime(9));
        CHECK_EQUAL("0", runAll({30}));
        clock.advance(dvrTime(1));
        CHECK_EQUAL("11", runAll({30, 30}));
        CHECK_EQUAL("00", runAll({5, 30}));
        CHECK(!analyzer->isDetected());
        clock.advance(dvrTime(10));
        CHECK_EQUAL("1", runAll({30}));
    }

    // The area's 60 cells become the threshold's limits after the first evaluation.
    TEST_FIXTURE(AnalyzerFixture, TheAreaLimitsTheThreshold)
    {
        settings.setI(US("analyzer_samples"), 1);
        settings.setI(US("analyzer_threshold"), 100);
        CHECK_EQUAL("00", runAll({0, 60}));
        CHECK_EQUAL(60, analyzer->getMotionLimit());
        CHECK_EQUAL("0", runAll({60}));
        settings.setS(US("analyzer_mode"), US("lower"));
        CHECK_EQUAL("10", runAll({59, 60}));
    }

    // A sample count of 0 counts as 1: the amount is the latest count.
    TEST_FIXTURE(AnalyzerFixture, ASampleCountOfZeroDividesByNothing)
    {
        settings.setI(US("analyzer_samples"), 0);
        CHECK_EQUAL("01", runAll({0, 60}));
        CHECK_EQUAL(60, analyzer->getMotionAmount());
    }

    TEST_FIXTURE(AnalyzerFixture, ADisabledAnalyzerKeepsItsWindow)
    {
        settings.setI(US("analyzer_samples"), 1);
        run(movingCells(30));
        settings.setIn(US("analytic_enabled"), 0);
        run(movingCells(60));
        CHECK_EQUAL("", settings.getS(US("analyzer_motionamount")).getUTF8());
        settings.setIn(US("analytic_enabled"), 1);
        run(movingCells(20));
        CHECK_EQUAL(20, analyzer->getMotionAmount());
    }
}
