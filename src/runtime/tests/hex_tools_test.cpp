// Hex decoding of digit pairs and bit reversal.
#include "runtime/hex_tools.h"

#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <string>
#include <vector>

namespace {

SUITE(HexTools)
{
    TEST(HexDecodeTable)
    {
        struct Case {
            char const* text;
            unsigned capacity;
            std::vector<unsigned char> bytes;
        };
        Case const cases[] = {
            {"50AAB0F2", 16, {0x50, 0xAA, 0xB0, 0xF2}},
            {"50aab0f2", 16, {0x50, 0xAA, 0xB0, 0xF2}},
            {"", 16, {}},
            {"A", 16, {}},
            {"ABC", 16, {0xAB}},
            {"00ff7F", 16, {0x00, 0xFF, 0x7F}},
            {"0102030405060708090A0B0C0D0E0F1011121314", 16,
             {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
            {"0102", 1, {0x01}},
            {"0102", 0, {}},
            {"0102", 0x80000001u, {0x01}}, // the top bit of the capacity is ignored
            {"zz1g", 16, {0x00, 0x10}},     // not a digit: 0
        };
        for (auto const& c : cases) {
            std::vector<unsigned char> buffer(20, 0xEE);
            int const count = dvr::hexdecode(c.text, buffer.data(), c.capacity);
            CHECK_CASE_EQUAL(c.text, int(c.bytes.size()), count);
            for (std::size_t i = 0; i < buffer.size(); ++i) {
                unsigned const expected = i < c.bytes.size() ? c.bytes[i] : 0xEE; // the rest untouched
                CHECK_CASE_EQUAL(std::string(c.text) + " byte " + std::to_string(i), expected, unsigned(buffer[i]));
            }
        }
        CHECK_EQUAL(0, dvr::hexdecode(nullptr, nullptr, 0));
    }

    TEST(BitFlip)
    {
        struct Case {
            unsigned in;
            unsigned out;
        };
        Case const cases[] = {{0x00, 0x00}, {0x80, 0x01}, {0xFF, 0xFF}, {0x01, 0x80},
                              {0xF0, 0x0F}, {0xA5, 0xA5}, {0x12, 0x48}, {0x40, 0x02}};
        for (auto const& c : cases)
            CHECK_CASE_EQUAL(c.in, c.out, unsigned(dvr::bitflip(static_cast<unsigned char>(c.in))));
        for (unsigned b = 0; b < 256; ++b) // an involution
            CHECK_CASE_EQUAL(b, b, unsigned(dvr::bitflip(dvr::bitflip(static_cast<unsigned char>(b)))));
    }
}

} // namespace
