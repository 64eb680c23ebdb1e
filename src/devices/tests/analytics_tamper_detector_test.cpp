// Tests of the tamper detector: its statistics helpers, learning the view, detecting lasting
// tampering after the minimum duration and withdrawing it after twice that, and pictures too small
// to analyse.
#include "devices/analytics_tamper_detector.h"

#include "devices/tests/analytics_fixture.h"
#include "objects/setting_set.h"
#include "runtime/signal.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using dvr::US;

dvrImage greyPicture(unsigned width, unsigned height, std::function<std::uint8_t(unsigned, unsigned)> const& level)
{
    dvrImage picture(width, height, dvr::GRAY8, std::nullopt, 1);
    auto* const pixels = const_cast<std::uint8_t*>(picture.getPlane(0));
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x)
            pixels[y * static_cast<unsigned>(picture.getLinesize(0)) + x] = level(x, y);
    return picture;
}

// The camera's usual view: fixed noise over the whole picture.
dvrImage noisyView()
{
    std::mt19937 random(11);
    std::vector<std::uint8_t> noise(64 * 64);
    for (std::uint8_t& value : noise)
        value = static_cast<std::uint8_t>(random() & 0xff);
    return greyPicture(64, 64, [&noise](unsigned x, unsigned y) { return noise[y * 64 + x]; });
}

// A covered camera.
dvrImage blackView()
{
    return greyPicture(64, 64, [](unsigned, unsigned) { return std::uint8_t{0}; });
}

// The detection values signalled, as digits.
class TamperSignals : public dvr::Slot<int> {
public:
    ~TamperSignals() override { disconnectAll(dvr::WaitMode::Wait); }
    void receiveSignal(int value) override { text += std::to_string(value); }
    std::string text;
};

// An enabled tamper detector on the fixture's camera, with its detection values as signalled.
struct TamperFixture : analytics_fixture::AnalyticsFixture {
    TamperFixture()
    {
        settings.setS(US("analytic_camera"), camera.getName());
        settings.setI(US("analytic_enabled"), 1);
        tamper->detectionSignal.connect(heard);
    }

    // Calls execute that many times with the picture.
    void feed(dvrImage const& picture, int calls)
    {
        for (int i = 0; i < calls; ++i) {
            tamper->setParams(picture);
            analytics::TamperDetector_Result result;
            tamper->execute(result);
        }
    }

    // The first 20 analysed pictures (100 counted calls) of the usual view.
    void learn() { feed(noisyView(), 100); }

    dvrSharedObject<analytics::TamperDetector_Object> tamper = add<analytics::TamperDetector_Object>("");
    dvrSettingSet& settings = *tamper->getSettingSet();
    TamperSignals heard; // disconnects before the object goes
    std::string& signalled = heard.text;
};

} // namespace

SUITE(AnalyticsTamperDetector)
{
    TEST_FIXTURE(TamperFixture, ANewDetectorHasItsDefaultsAndWantsNoArea)
    {
        auto const tamper = add<analytics::TamperDetector_Object>("");
        dvrSettingSet const& settings = *tamper->getSettingSet();
        CHECK_EQUAL("tamperdetector", settings.getType().getUTF8());
        CHECK_EQUAL(50, settings.getI(US("tamperdetector_sensitivity")));
        CHECK_EQUAL(5, settings.getI(US("tamperdetector_minduration")));
        CHECK(!tamper->needsArea());
        CHECK(tamper->needsPreview());
    }

    TEST(HistogramSumsMeansAndEntropy)
    {
        std::array<std::uint32_t, 256> histogram{};
        for (unsigned level : {3U, 4U, 5U, 31U})
            histogram[level] = 100;
        CHECK_EQUAL(400u, analytics::getHistogramSum(histogram.data(), 32));
        CHECK_EQUAL(300u, analytics::getHistogramSum(histogram.data(), 6));

        histogram = {};
        histogram[0] = 10000;
        CHECK_EQUAL(0u, analytics::getHistogramMean(histogram.data(), 256));
        histogram[255] = 10000;
        CHECK_EQUAL(127u, analytics::getHistogramMean(histogram.data(), 256));
        CHECK_CLOSE(1.0 / 0.693 * std::log(2.0), analytics::findEntropy(histogram), 1e-9);

        histogram = {};
        CHECK_EQUAL(0u, analytics::getHistogramMean(histogram.data(), 256));
        CHECK_EQUAL(0.0, analytics::findEntropy(histogram));
        histogram[255] = 786432;
        CHECK_EQUAL(0.0, analytics::findEntropy(histogram));
    }

    TEST_FIXTURE(TamperFixture, BlockHistogramsCountTheirOwnPixels)
    {
        dvrImage const picture = greyPicture(1024, 1024, [](unsigned x, unsigned y) -> std::uint8_t {
            if (y < 256 && x >= 256 && x < 512)
                return 1;
            if (y < 256 && x >= 768)
                return 2;
            if (y >= 256 && y < 512 && x < 256)
                return 3;
            return 0;
        });
        analytics::ImageResult result;
        analytics::findMultipleHistograms(picture, result);
        struct Case {
            unsigned block;
            unsigned level;
            std::uint32_t count;
        };
        Case const cases[] = {{0, 0, 65536}, {0, 1, 0}, {0, 2, 0}, {1, 1, 65536}, {1, 0, 0}, {1, 2, 0},
                              {3, 2, 65536}, {3, 1, 0}, {3, 3, 0}, {4, 3, 65536}, {4, 2, 0}, {4, 4, 0}};
        for (Case const& c : cases)
            CHECK_CASE_EQUAL(std::to_string(c.block) + "/" + std::to_string(c.level), c.count,
                             result.blocks[c.block].histogram[c.level]);
        CHECK_EQUAL(3u, result.blocks[4].mean);

        dvrImage const flat = greyPicture(1024, 768, [](unsigned x, unsigned) { return x < 100 ? 5 : 9; });
        analytics::BlockResult whole;
        analytics::findHistograms(flat, 100, 100, whole);
        CHECK_EQUAL(10000u, whole.histogram[5]);
        CHECK_EQUAL(0u, whole.histogram[9]);
        analytics::BlockResult tooLarge;
        analytics::findHistograms(flat, 1025, 768, tooLarge);
        CHECK_EQUAL(0u, analytics::getHistogramSum(tooLarge.histogram.data(), 256));
    }

    // Learning takes 20 analysed pictures; covering the camera is then detected once it has lasted
    // more than the minimum duration, and withdrawn once it has lasted more than twice as long.
    TEST_FIXTURE(TamperFixture, LearningThenDetectionAndWithdrawal)
    {
        feed(blackView(), 100); // learnt as the view: no decision yet
        CHECK_EQUAL("", signalled);
        settings.setI(US("analytic_reset"), 1);
        learn();
        feed(blackView(), 5); // the alarm time becomes now + 5 s
        CHECK(!tamper->isDetected());
        clock.advance(dvrTime(5));
        feed(blackView(), 5);
        CHECK(!tamper->isDetected());
        clock.advance(dvrTime(1));
        feed(blackView(), 5);
        CHECK(tamper->isDetected());
        CHECK_EQUAL("1", signalled);
        clock.advance(dvrTime(4));
        feed(blackView(), 5);
        CHECK(tamper->isDetected());
        clock.advance(dvrTime(1));
        feed(blackView(), 5);
        CHECK(!tamper->isDetected());
        CHECK_EQUAL("10", signalled);

        // The history was emptied and the view is learnt anew; the alarm time stays, so tampering on
        // the first decision after learning raises and withdraws at once.
        learn();
        feed(blackView(), 5);
        CHECK_EQUAL("1010", signalled);
        // One picture without tampering clears the alarm time.
        learn();
        feed(noisyView(), 5);
        feed(blackView(), 5);
        CHECK_EQUAL("1010", signalled);
    }

    TEST_FIXTURE(TamperFixture, AnInterruptedConditionNeverRaises)
    {
        learn();
        for (int i = 0; i < 4; ++i) {
            feed(blackView(), 5);
            clock.advance(dvrTime(4));
            feed(blackView(), 5);
            feed(noisyView(), 5);
            clock.advance(dvrTime(4));
        }
        CHECK_EQUAL("", signalled);
    }

    TEST_FIXTURE(TamperFixture, Sensitivity100NeverDetects)
    {
        settings.setI(US("tamperdetector_sensitivity"), 100);
        learn();
        feed(blackView(), 5);
        clock.advance(dvrTime(6));
        feed(blackView(), 5);
        CHECK_EQUAL("", signalled);
    }

    TEST_FIXTURE(TamperFixture, AResetDuringTamperingWithdrawsAndRelearns)
    {
        learn();
        feed(blackView(), 5);
        clock.advance(dvrTime(6));
        feed(blackView(), 5);
        CHECK(tamper->isDetected());
        settings.setI(US("analytic_reset"), 1);
        CHECK(!tamper->isDetected());
        feed(blackView(), 95);
        CHECK_EQUAL("10", signalled);
    }

    // A disabled detector counts no calls: the first decision comes with the 105th counted call.
    TEST_FIXTURE(TamperFixture, ADisabledDetectorCountsNoCalls)
    {
        learn();
        settings.setIn(US("analytic_enabled"), 0);
        feed(blackView(), 4);
        settings.setIn(US("analytic_enabled"), 1);
        feed(blackView(), 1);
        clock.advance(dvrTime(6));
        feed(blackView(), 4); // the alarm time becomes now + 5 s
        feed(blackView(), 1);
        CHECK_EQUAL("", signalled);
        clock.advance(dvrTime(6));
        feed(blackView(), 5);
        CHECK_EQUAL("1", signalled);
    }

    // Pictures whose reduced copy is too narrow to give every block a pixel, and pictures without
    // pixels, are not analysed; 1 x 1 pictures are enlarged and, all alike, never show tampering.
    TEST_FIXTURE(TamperFixture, DegeneratePicturesDetectNothing)
    {
        learn();
        feed(blackView(), 5);
        clock.advance(dvrTime(6));
        feed(greyPicture(1, 1000, [](unsigned, unsigned) { return std::uint8_t{0}; }), 5);
        feed(dvrImage(), 5);
        CHECK_EQUAL("", signalled);

        settings.setI(US("analytic_reset"), 1);
        for (std::uint8_t level : {std::uint8_t{0}, std::uint8_t{255}}) {
            feed(greyPicture(1, 1, [level](unsigned, unsigned) { return level; }), 150);
            clock.advance(dvrTime(6));
        }
        CHECK_EQUAL("", signalled);
    }
}
