// The timing runs of the picture checks, registered for the daemon and run once at small sizes.
#include "selfcheck/image_speed_tests.h"

#include "output_capture.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>
#include <wx/string.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

SUITE(ImageTimingRuns)
{
    TEST(PictureRunsAreRegisteredInOrderWithTheirCounts)
    {
        std::vector<std::string> const names = {"doCalcDiff", "HalveBuf_byte", "HalveBuf_word", "HalveBuf_SSE2"};
        std::vector<std::string> found;
        for (performance::SpeedTest const* run : performance::registeredRuns())
            if (std::find(names.begin(), names.end(), run->name()) != names.end()) {
                found.emplace_back(run->name());
                CHECK_CASE_EQUAL(run->name(), 1000, run->repeatCount());
            }
        CHECK(names == found);
    }

    TEST(EachRunWorksOnSmallPicturesAndPrintsItsLine)
    {
        performance::SpeedTestdoCalcDiff calcDiff(176, 144);
        performance::SpeedTestHalveBuf_byte halveByte(32, 32);
        performance::SpeedTestHalveBuf_word halveWord(32, 32);
        performance::SpeedTestHalveBuf_SSE2 halveSSE2(48, 16);
        std::vector<performance::SpeedTest*> runs;
        performance::Adder const calcDiffAdder(&calcDiff, 2, "doCalcDiff", runs);
        performance::Adder const byteAdder(&halveByte, 2, "HalveBuf_byte", runs);
        performance::Adder const wordAdder(&halveWord, 2, "HalveBuf_word", runs);
        performance::Adder const sse2Adder(&halveSSE2, 2, "HalveBuf_SSE2", runs);

        dvr::testing::OutputCapture capture(1);
        performance::runPerformanceTests(wxString(), runs);
        std::istringstream output(capture.text());
        std::vector<std::string> prefixes;
        for (std::string line; std::getline(output, line);)
            prefixes.push_back(line.substr(0, line.find(':')));
        std::vector<std::string> const expected = {"Performance 2 x [doCalcDiff]", "Performance 2 x [HalveBuf_byte]",
                                                   "Performance 2 x [HalveBuf_word]",
                                                   "Performance 2 x [HalveBuf_SSE2]"};
        CHECK(expected == prefixes);
    }
}
