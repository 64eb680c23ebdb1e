// Mu-law and A-law: every code against the segment tables of the companding laws, the listed values,
// saturation, and round trips in both directions.
#include "audio/companding.h"

#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// A segment of a law's decoder table: the output of its step 0 and the distance between its 16 outputs.
struct Segment {
    int first;
    int spacing;
};

// Decoder output magnitudes of the two laws, as the laws' tables list them per segment (mu-law on the
// 14-bit uniform scale, A-law on the 13-bit one).
constexpr std::array<Segment, 8> kMuLawSegments{{
    {0, 2}, {33, 4}, {99, 8}, {231, 16}, {495, 32}, {1023, 64}, {2079, 128}, {4191, 256}}};
constexpr std::array<Segment, 8> kALawSegments{{
    {1, 2}, {33, 2}, {66, 4}, {132, 8}, {264, 16}, {528, 32}, {1056, 64}, {2112, 128}}};

int tableMagnitude(std::array<Segment, 8> const& table, int segmentAndStep)
{
    Segment const& segment = table[static_cast<std::size_t>(segmentAndStep >> 4)];
    return segment.first + (segmentAndStep & 0xF) * segment.spacing;
}

// The expected linear value of a transmitted code, read from the tables.
int muLawExpected(int code)
{
    int const bits = ~code & 0xFF;
    int const magnitude = tableMagnitude(kMuLawSegments, bits & 0x7F);
    return (bits & 0x80) != 0 ? -magnitude : magnitude;
}

int aLawExpected(int code)
{
    int const bits = code ^ 0x55;
    int const magnitude = tableMagnitude(kALawSegments, bits & 0x7F);
    return (bits & 0x80) != 0 ? magnitude : -magnitude;
}

std::string codeName(char const* law, int code)
{
    return std::string(law) + " code " + std::to_string(code);
}

std::string valueName(char const* law, int value)
{
    return std::string(law) + " value " + std::to_string(value);
}

} // namespace

SUITE(Companding)
{
    TEST(EveryCodeDecodesToItsTableValue)
    {
        for (int code = 0; code < 256; ++code) {
            auto const byte = static_cast<std::uint8_t>(code);
            CHECK_CASE_EQUAL(codeName("mu-law", code), muLawExpected(code), int{audio::MuLaw_Decode(byte)});
            CHECK_CASE_EQUAL(codeName("A-law", code), aLawExpected(code), int{audio::ALaw_Decode(byte)});
        }
    }

    TEST(ListedValues)
    {
        struct Case {
            char const* law;
            int code;
            int value;
        };
        Case const decodes[] = {
            {"mu", 0, -8031}, {"mu", 1, -7775}, {"mu", 100, -77}, {"mu", 254, 2}, {"mu", 255, 0},
            {"A", 0, -688},   {"A", 1, -656},   {"A", 100, -140}, {"A", 254, 110}, {"A", 255, 106},
            {"A", 0xD5, 1},   {"A", 0x55, -1},
        };
        for (Case const& c : decodes) {
            auto const code = static_cast<std::uint8_t>(c.code);
            int const decoded = c.law[0] == 'm' ? audio::MuLaw_Decode(code) : audio::ALaw_Decode(code);
            CHECK_CASE_EQUAL(codeName(c.law, c.code), c.value, decoded);
        }
        Case const encodes[] = {
            {"mu", 255, 0},   {"mu", 254, 1},      {"mu", 223, 100},  {"mu", 13, -4700},  {"mu", 128, 16000},
            {"mu", 128, 32767}, {"mu", 0, -32768}, {"A", 0xD5, 0},    {"A", 0xD5, 1},     {"A", 0xFC, 100},
            {"A", 0xAA, 16000}, {"A", 0x2A, -4700}, {"A", 0x2A, -32768}, {"A", 0xAA, 32767},
        };
        for (Case const& c : encodes) {
            auto const value = static_cast<std::int16_t>(c.value);
            int const encoded = c.law[0] == 'm' ? audio::MuLaw_Encode(value) : audio::ALaw_Encode(value);
            CHECK_CASE_EQUAL(valueName(c.law, c.value), c.code, encoded);
        }
    }

    TEST(DecodingThenEncodingGivesTheCodeBack)
    {
        for (int code = 0; code < 256; ++code) {
            auto const byte = static_cast<std::uint8_t>(code);
            // 0x7F is mu-law's negative zero: it decodes to 0, which encodes as positive zero.
            int const muBack = code == 0x7F ? 0xFF : code;
            CHECK_CASE_EQUAL(codeName("mu-law", code), muBack, int{audio::MuLaw_Encode(audio::MuLaw_Decode(byte))});
            CHECK_CASE_EQUAL(codeName("A-law", code), code, int{audio::ALaw_Encode(audio::ALaw_Decode(byte))});
        }
    }

    // Every 16-bit value: within range it comes back as the mid-point of its interval, no further off
    // than half that interval, with its sign; beyond the range it saturates to the largest code of its
    // sign. Also covers the mirror symmetry of negative values.
    TEST(EncodingThenDecodingStaysWithinHalfAStep)
    {
        for (int value = -32768; value <= 32767; ++value) {
            auto const sample = static_cast<std::int16_t>(value);
            int const magnitude = std::abs(value);

            std::uint8_t const mu = audio::MuLaw_Encode(sample);
            if (magnitude > 8158) {
                CHECK_CASE_EQUAL(valueName("mu-law", value), value < 0 ? 0x00 : 0x80, int{mu});
            } else {
                int const spacing = kMuLawSegments[static_cast<std::size_t>(((~mu & 0x7F) >> 4))].spacing;
                int const decoded = audio::MuLaw_Decode(mu);
                CHECK_CASE(valueName("mu-law", value), std::abs(decoded - value) <= spacing / 2);
                CHECK_CASE(valueName("mu-law sign", value), decoded == 0 || (decoded < 0) == (value < 0));
                CHECK_CASE_EQUAL(valueName("mu-law mirror", value), int{audio::MuLaw_Encode(static_cast<std::int16_t>(-value))},
                                 int{static_cast<std::uint8_t>(value == 0 ? mu : mu ^ 0x80)});
            }

            std::uint8_t const a = audio::ALaw_Encode(sample);
            if (magnitude > 4095) {
                CHECK_CASE_EQUAL(valueName("A-law", value), value < 0 ? 0x2A : 0xAA, int{a});
            } else {
                int const spacing = kALawSegments[static_cast<std::size_t>(((a ^ 0x55) & 0x7F) >> 4)].spacing;
                int const decoded = audio::ALaw_Decode(a);
                CHECK_CASE(valueName("A-law", value), std::abs(decoded - value) <= spacing / 2);
                CHECK_CASE(valueName("A-law sign", value), (decoded < 0) == (value < 0));
                if (value != 0)
                    CHECK_CASE_EQUAL(valueName("A-law mirror", value), int{audio::ALaw_Encode(static_cast<std::int16_t>(-value))},
                                     int{static_cast<std::uint8_t>(a ^ 0x80)});
            }
        }
    }
}
