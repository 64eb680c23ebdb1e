// The registry of the daemon's own check cases: its order and its separation from the project's
// test list.
#include "selfcheck/self_check_registry.h"

#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

std::vector<UnitTest::Test const*> casesOf(UnitTest::TestList const& list)
{
    std::vector<UnitTest::Test const*> cases;
    for (UnitTest::Test const* test = list.GetHead(); test != nullptr; test = test->m_nextTest)
        cases.push_back(test);
    return cases;
}

// The groups of the general check unit in their order; the cases of the runtime's units come first.
std::map<std::string, int> const kGroupRanks{
    {"tests/TimeTest", 1},
    {"tests/StrTest", 2},
    {"tests/FSTest", 3},
    {"tests/URLTemplateTest", 4},
    {"tests/DomeProtocolTest", 5},
    {"tests/SettingSetTest", 6},
    {"tests/ObserverTest", 7},
    {"tests/SignalTest", 8},
    {"tests/URLEncodingTest", 9},
    {"tests/SerializationTest", 10},
    {"tests/CameraIDTest", 11},
    {"tests/SharedObjectTest", 12},
    {"tests/AreaSetTest", 13},
    {"tests/RequestHandlerTest", 14},
    {"tests/MotionDetectionTest", 15},
    {"tests/ImageScaleTest", 16},
};

int rankOf(char const* file)
{
    if (std::strncmp(file, "internal/", 9) == 0)
        return 0;
    auto const found = kGroupRanks.find(file);
    return found == kGroupRanks.end() ? -1 : found->second;
}

} // namespace

SUITE(SelfCheckRegistry)
{
    TEST(GroupsRunInTheirFixedOrder)
    {
        int previous = 0;
        for (UnitTest::Test const* test : casesOf(dvr::getSelfChecks())) {
            int const rank = rankOf(test->m_details.filename);
            CHECK_CASE(test->m_details.testName, rank >= previous);
            CHECK_CASE_EQUAL(test->m_details.testName, std::string("DefaultSuite"), test->m_details.suiteName);
            if (rank > previous)
                previous = rank;
        }
    }

    TEST(CasesOfAGroupRunInTheirOrder)
    {
        // Groups that later check cases may join are checked as subsequences.
        std::vector<std::string> const expected{
            "TLS",
            "hexdecode_EvenLengthValidStrings",
            "bitflip_ExtremeValues",
            "Test_Statistic",
            "generateQRCode_emptyInput",
            "generateQRCode",
            "DynamicBuffer_creation",
            "dvrTime_Multiplication",
            "dvrTime_Addition",
            "dvrTime_Subtraction",
            "dvrTime_Division",
            "dvrTime_LargeTimes",
            "dvrTime_TooLargeMilliseconds",
            "dvrTime_smallerThan",
            "dvrTime_convString",
            "testHexDecode",
            "wxStringSprintfedToCharArray",
            "charArrayPrintfedToWxString",
            "stdStringPrintfedToWxString",
            "stdStringImplicitlyConvertedToWxString",
            "wxStringImplicitlyConvertedToStdString",
            "wxStringImplicitlyConvertedToCharP",
            "translationAsTinyformatFormatString",
            "charPImplicitlyConvertedToWxString",
            "wxStringWithNonASCIIConvertedToStdStringAndBackAgain",
            "StdStringWithNonASCIIConvertedTowxStringAndBackAgain",
            "StdStringWxStringEquality",
            "convertFromUTF8_pureAscii",
            "translationsAsTinyformatArguments",
            "convertFromUTF8_nonAscii",
            "ConvertUTF8ToUCS4",
            "UTF8bytecount",
            "ucs4_vector_from_string",
            "DomeTestPelcoD_PanTiltZoom",
            "DomeTestPelcoD_Iris",
            "DomeTestPelcoD_Focus",
            "DomeTestPelcoP_Iris",
            "DomeTestPelcoP_Focus",
            "DomeTestPelcoP_PanTiltZoom",
            "DomeTestPelcoP_aux",
            "DomeTestPelcoD_aux",
            "DomeTestAD_Zoom",
            "DomeTestAD_Pan",
            "DomeTestAD_Tilt",
            "DomeTestJVC_Zoom",
            "DomeTestJVC_Pan",
            "TestSettingSet",
            "TestShortStrings",
            "TestLongStrings",
            "TestStringIntEquality",
            "TestObserverTest",
            "TestSignals",
            "TestSignalThreading",
            "TestURLEncoding",
            "TestSerializable",
            "Test_incompatible_Serializable",
            "testCameraID",
            "SharedObject",
            "WeakSharedObject",
            "SharedObject_cast",
            "SharedObject_constCast",
            "SharedObject_dynamicCast",
            "SharedObject_equalAndNotEqualOperator",
            "WeakSharedObject_equalAndNotEqualOperator",
            "dvrSharedObjectContent",
            "SharedObject_destructorSideEffects",
            "dvrAreaSet_Constructors",
            "dvrAreaSet_Assignments",
            "dvrAreaSet_AND_operator",
            "dvrAreaSet_OR_operator",
            "dvrAreaSet_XOR_operator",
            "dvrAreaSet_Complement",
            "TestBasicRequestHandling",
            "TestRequestHandleCopies",
            "TestRequestIteration",
            "TestRequestHandleUpdate",
            "MotionDetection_pseudoRandomInput",
            "MotionDetection_linesizePadding",
            "HalveBuf_byte",
            "HalveBuf_word",
            "HalveBuf_SSE2",
        };
        std::vector<std::string> actual;
        for (UnitTest::Test const* test : casesOf(dvr::getSelfChecks()))
            actual.emplace_back(test->m_details.testName);
        std::size_t next = 0;
        for (std::string const& name : actual)
            if (next < expected.size() && name == expected[next])
                ++next;
        CHECK_EQUAL(expected.size(), next);
        if (next < expected.size())
            CHECK_EQUAL("", expected[next]); // names the first case missing or out of order
    }

    TEST(TheProjectTestListAndTheDaemonsListShareNoCase)
    {
        std::vector<UnitTest::Test const*> const daemon = casesOf(dvr::getSelfChecks());
        std::set<UnitTest::Test const*> const own(daemon.begin(), daemon.end());
        CHECK(!daemon.empty());
        for (UnitTest::Test const* test : casesOf(UnitTest::Test::GetTestList()))
            CHECK_CASE(test->m_details.testName, own.count(test) == 0);
    }
}
