// Tests of the RTCP receiver report writer: the exact bytes of empty and filled reports, the limits
// of the lost-packet field and of the report count, and the interleaved framing.
#include "network/rtcp_receiver_report.h"

#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <string>
#include <vector>

namespace {

// Turns the bytes into a string of the same length, zeros included. The expected literals need
// their explicit lengths for the same reason: without one they would end at the first zero byte.
std::string text(std::vector<std::uint8_t> const& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

SUITE(RTCPReceiverReport)
{
    TEST(EmptyReportIsEightBytes)
    {
        // The length field counts 32-bit words less one: eight bytes are two words, so it holds 1.
        CHECK(std::string("\x80\xc9\x00\x01\xde\xad\xbe\xef", 8) == text(dvr::rtcp::receiverReport(0xdeadbeef)));
    }

    TEST(ReportBlocksAreWrittenFieldByField)
    {
        struct Case {
            char const* name;
            std::int32_t cumulativeLost;
            std::string lostBytes;
        };
        // The lost count is a signed 24-bit field, so -1 becomes ff ff ff. Values beyond it stop
        // at the nearest limit: 0x1000000 is written as 7f ff ff, where plain truncation would
        // give zero, and its negative as 80 00 00.
        Case const cases[] = {
            {"none", 0, std::string("\x00\x00\x00", 3)},
            {"some", 0x012345, std::string("\x01\x23\x45", 3)},
            {"duplicates make it negative", -1, std::string("\xff\xff\xff", 3)},
            {"over the field", 0x1000000, std::string("\x7f\xff\xff", 3)},
            {"under the field", -0x1000000, std::string("\x80\x00\x00", 3)},
        };
        for (Case const& c : cases) {
            dvr::rtcp::ReportBlock block;
            block.ssrc = 0x01020304;
            block.fractionLost = 0x40;
            block.cumulativeLost = c.cumulativeLost;
            block.highestSequence = 0x00011234;
            block.jitter = 0x21;
            block.lastSenderReport = 0xa1a2a3a4;
            block.delaySinceLastSenderReport = 0x00018000;
            dvr::rtcp::ReportBlock const blocks[] = {block};
            // The expected bytes are split around the three that vary by case: 13 before, 3 for
            // the lost count and 16 after make 32 bytes, or eight words, hence the length field of
            // 7.
            std::string const expected = std::string("\x81\xc9\x00\x07\x00\x00\x00\x09\x01\x02\x03\x04\x40", 13) +
                                         c.lostBytes +
                                         std::string("\x00\x01\x12\x34\x00\x00\x00\x21\xa1\xa2\xa3\xa4\x00\x01\x80\x00",
                                                     16);
            CHECK_CASE(c.name, expected == text(dvr::rtcp::receiverReport(9, blocks)));
        }
    }

    TEST(AtMostThirtyOneBlocks)
    {
        // One block more than the five-bit report count can hold; the last one is left out.
        std::vector<dvr::rtcp::ReportBlock> blocks(32);
        std::vector<std::uint8_t> const report = dvr::rtcp::receiverReport(1, blocks);
        // REQUIRE ends the test when the size is wrong, since the checks below index into the
        // report. The expected size is 8 + 31 * 24 = 752 bytes, which makes the length field 752 /
        // 4 - 1 = 187.
        REQUIRE CHECK_EQUAL(8u + 31u * 24u, report.size());
        CHECK_EQUAL(0x80 | 31, report[0]);
        // Length in 32-bit words less one.
        CHECK_EQUAL((8u + 31u * 24u) / 4u - 1u, static_cast<unsigned>(report[2] << 8 | report[3]));
    }

    TEST(InterleavedFrame)
    {
        std::vector<std::uint8_t> const report = dvr::rtcp::receiverReport(0x11223344);
        // The frame puts four bytes before the report: the dollar sign, channel 3 and the report's
        // size of 8 in two bytes.
        CHECK(std::string("$\x03\x00\x08\x80\xc9\x00\x01\x11\x22\x33\x44", 12) ==
              text(dvr::rtcp::interleavedFrame(3, report)));
        // The size field has 16 bits, so 65535 bytes is the largest payload; one byte more gives
        // an empty frame instead of a size wrapped to 0.
        CHECK(dvr::rtcp::interleavedFrame(1, std::vector<std::uint8_t>(65536)).empty());
        CHECK_EQUAL(4u + 65535u, dvr::rtcp::interleavedFrame(1, std::vector<std::uint8_t>(65535)).size());
    }
}
