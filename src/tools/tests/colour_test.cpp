// Tests of the colours: hexadecimal text, RGB and HSL conversions, lightness changes, alpha baking
// and the product of float colours.
#include "tools/colour.h"

#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <cmath>
#include <sstream>
#include <string>

namespace
{

using ByteColour = math::Colour_template<unsigned char>;

// The members are converted to int because a stream writes an unsigned char as a character, not as
// a number.
std::string colourText(ByteColour const& c)
{
    std::ostringstream out;
    out << int(c.Red()) << "," << int(c.Green()) << "," << int(c.Blue()) << "," << int(c.Alpha());
    return out.str();
}

std::string colourText(math::Colourf const& c)
{
    std::ostringstream out;
    out << c.Red() << "," << c.Green() << "," << c.Blue() << "," << c.Alpha();
    return out.str();
}

bool closeTo(float expected, float actual, float tolerance = 1e-4f)
{
    // The tolerance is an absolute difference, with the limit itself still accepted. A result that
    // is not a number fails, since a comparison with it is false.
    return std::fabs(expected - actual) <= tolerance;
}

SUITE(Colour)
{
    TEST(HexTextHasExactlyEightCharacters)
    {
        struct Case {
            // The member has the name of the functions above but hides them inside Case only; the
            // calls in the loop still reach the functions.
            char const* colourText;
            bool accepted;
            ByteColour expected;
        };
        // Four different values, so that a rejected text that changed or swapped even one member
        // would show.
        ByteColour const before(1, 2, 3, 4);
        // The text is read as one hexadecimal number whose highest byte is red. Reading stops at
        // the first character that does not belong to it: "ff00ff0g" gives the seven digits
        // 0xff00ff0, that is 0x0ff00ff0, hence 0f, f0, 0f, f0. The blank in " fffffff" is skipped,
        // "0x" is taken as a prefix and leaves red 0, and "#" or "z" in front gives 0.
        Case const cases[] = {
            {"ffffffff", true, {255, 255, 255, 255}},
            {"0080ffc8", true, {0, 128, 255, 200}},
            {"00FF00FF", true, {0, 255, 0, 255}},
            {"ffffffFF", true, {255, 255, 255, 255}},
            {"12345678", true, {0x12, 0x34, 0x56, 0x78}},
            // Eight characters always give true; what the number reader stops at decides the value.
            {"#1234567", true, {0, 0, 0, 0}},
            {"zzzzzzzz", true, {0, 0, 0, 0}},
            {"0xabcdef", true, {0, 0xab, 0xcd, 0xef}},
            {"ff00ff0g", true, {0x0f, 0xf0, 0x0f, 0xf0}},
            {" fffffff", true, {0x0f, 0xff, 0xff, 0xff}},
            // No short forms, with or without "#".
            {"ffffff", false, before},
            {"#ffffff", false, before},
            {"fffffff", false, before},
            {"fffffffff", false, before},
            {"", false, before},
            {nullptr, false, before},
        };
        for (auto const& c : cases) {
            // A std::string must not be made from a null pointer, so that case gets a name of its
            // own.
            std::string const name = c.colourText ? c.colourText : "(null)";
            ByteColour colour = before;
            CHECK_CASE_EQUAL(name, c.accepted, colour.FromHex(c.colourText));
            CHECK_CASE_EQUAL(name, colourText(c.expected), colourText(colour));
        }

        // Float colours take the same text scaled to 0 to 1, with ff giving exactly 1, and are
        // likewise left alone when the text is rejected.
        math::Colourf white(0, 0, 0, 0);
        CHECK(white.FromHex("ffffffff"));
        CHECK(white == math::Colourf(1, 1, 1, 1));
        math::Colourf unchanged(0.5f, 0.25f, 0.125f, 1);
        CHECK(!unchanged.FromHex("ffffff"));
        CHECK(unchanged == math::Colourf(0.5f, 0.25f, 0.125f, 1));
    }

    TEST(RgbToHslAndBack)
    {
        // About 0.502, the float form of the byte 128. With the other two channels at 0, the
        // lightness is half of it, 0.251.
        float const dark = 128.0f / 255.0f;
        struct Case {
            char const* name;
            float red, green, blue;
            float hue, saturation, lightness;
        };
        // Hue is in degrees from 0 up, so magenta is 300 and not -60. Lightness is the mean of the
        // largest and smallest channel: for light pink (1 + 0.75) / 2 = 0.875, and the saturation
        // is 0.25 / (2 - 1.75) = 1. Where all channels are equal, hue and saturation are 0.
        Case const cases[] = {
            {"red", 1, 0, 0, 0, 1, 0.5f},
            {"green", 0, 1, 0, 120, 1, 0.5f},
            {"blue", 0, 0, 1, 240, 1, 0.5f},
            {"yellow", 1, 1, 0, 60, 1, 0.5f},
            {"magenta", 1, 0, 1, 300, 1, 0.5f},
            {"dark red", dark, 0, 0, 0, 1, 0.251f},
            {"dark blue", 0, 0, dark, 240, 1, 0.251f},
            {"black", 0, 0, 0, 0, 0, 0},
            {"grey", 0.4f, 0.4f, 0.4f, 0, 0, 0.4f},
            {"white", 1, 1, 1, 0, 0, 1},
            {"light pink", 1, 0.75f, 0.75f, 0, 1, 0.875f},
        };
        for (auto const& c : cases) {
            // None of the expected values is negative, so an output the function fails to write is
            // noticed.
            float hue = -1, saturation = -1, lightness = -1;
            rgb2hsl(c.red, c.green, c.blue, hue, saturation, lightness);
            CHECK_CASE(c.name, closeTo(c.hue, hue, 1e-3f));
            CHECK_CASE(c.name, closeTo(c.saturation, saturation));
            CHECK_CASE(c.name, closeTo(c.lightness, lightness, 1e-3f));

            // Back again, within the error that the rounded constants 0.3333 and 0.6666 leave.
            float red = -1, green = -1, blue = -1;
            hsl2rgb(hue, saturation, lightness, red, green, blue);
            CHECK_CASE(c.name, closeTo(c.red, red, 1e-3f));
            CHECK_CASE(c.name, closeTo(c.green, green, 1e-3f));
            CHECK_CASE(c.name, closeTo(c.blue, blue, 1e-3f));
        }
    }

    TEST(HslToRgbIsNotClamped)
    {
        struct Case {
            float hue, saturation, lightness;
            float red, green, blue;
        };
        // With saturation 0 each channel equals the lightness and the hue has no effect. The
        // 0.0002 for hue 120 fits the rounded constant: 120 / 360 - 0.3333 is about 0.000033, and
        // six times that is 0.0002.
        Case const cases[] = {
            {60, 1, 0.5f, 1, 1, 0},          {0, 1, 0.25f, 0.5f, 0, 0},
            {240, 1, 0.25f, 0, 0, 0.5f},     {120, 1, 0.5f, -0.0002f, 1, 0.0002f},
            {77, 0, 0.3f, 0.3f, 0.3f, 0.3f}, {300, 0, 0.9f, 0.9f, 0.9f, 0.9f},
        };
        for (auto const& c : cases) {
            float red = -1, green = -1, blue = -1;
            hsl2rgb(c.hue, c.saturation, c.lightness, red, green, blue);
            std::ostringstream name;
            name << c.hue << "," << c.saturation << "," << c.lightness << " -> " << red << "," << green << "," << blue;
            // The tolerance is ten times smaller than the 0.0002 of the hue 120 case, so a result
            // clamped to 0 would fail it.
            CHECK_CASE(name.str(), closeTo(c.red, red, 2e-5f));
            CHECK_CASE(name.str(), closeTo(c.green, green, 2e-5f));
            CHECK_CASE(name.str(), closeTo(c.blue, blue, 2e-5f));
        }
        // Pure green really falls below zero in red.
        float red = 0, green = 0, blue = 0;
        hsl2rgb(120, 1, 0.5f, red, green, blue);
        CHECK(red < 0.0f);
    }

    TEST(IncreaseLuminanceOfFloatColours)
    {
        float const dark = 128.0f / 255.0f;
        struct Case {
            char const* name;
            math::Colourf colour;
            float amount;
            math::Colourf expected;
        };
        // The amount is added to the lightness, and hue and saturation stay. Green goes from 0.5
        // to 0.7, where full saturation puts the largest channel at 1 and the others at 2 * 0.7 -
        // 1 = 0.4. Dark red goes from 0.251 to 0.451, so red becomes 0.902 and the others stay 0.
        // The sum is kept within 0 to 1: 0.1 - 0.5 gives black.
        Case const cases[] = {
            {"green", {0, 1, 0, 0.5f}, 0.2f, {0.4f, 1, 0.4f, 0.5f}},
            {"yellow", {1, 1, 0, 1}, 0.2f, {1, 1, 0.4f, 1}},
            {"dark red", {dark, 0, 0, 0.25f}, 0.2f, {0.902f, 0, 0, 0.25f}},
            {"dark blue", {0, 0, dark, 1}, 0.2f, {0, 0, 0.902f, 1}},
            {"black", {0, 0, 0, 0}, 0.2f, {0.2f, 0.2f, 0.2f, 0}},
            {"white clamps at 1", {1, 1, 1, 1}, 0.2f, {1, 1, 1, 1}},
            {"darkening clamps at 0", {0.1f, 0.1f, 0.1f, 1}, -0.5f, {0, 0, 0, 1}},
            {"darkening red", {1, 0, 0, 1}, -0.25f, {0.5f, 0, 0, 1}},
        };
        for (auto const& c : cases) {
            // A copy for the check at the end that the call returns a new colour and leaves its
            // own object alone.
            math::Colourf const before = c.colour;
            math::Colourf const result = c.colour.IncreaseLuminance(c.amount);
            std::string const name = std::string(c.name) + " -> " + colourText(result);
            CHECK_CASE(name, closeTo(c.expected.Red(), result.Red(), 1e-3f));
            CHECK_CASE(name, closeTo(c.expected.Green(), result.Green(), 1e-3f));
            CHECK_CASE(name, closeTo(c.expected.Blue(), result.Blue(), 1e-3f));
            // Alpha is compared exactly, without a tolerance: it takes no part in the conversion
            // to HSL and back.
            CHECK_CASE_EQUAL(name, c.expected.Alpha(), result.Alpha());
            CHECK_CASE(name, c.colour == before);
        }
    }

    TEST(IncreaseLuminanceOfByteColoursTruncates)
    {
        struct Case {
            ByteColour colour;
            float amount;
            ByteColour expected;
        };
        // Channels are cut to whole numbers, not rounded. For green the rounded constants leave
        // red slightly under 0.4, 0.39988 * 255 = 101.97, which becomes 101, and blue slightly
        // over it, 102.03, which becomes 102. Rounding would give 102 for both.
        Case const cases[] = {
            {{255, 255, 0, 255}, 0.2f, {255, 255, 101, 255}},
            {{0, 255, 0, 255}, 0.2f, {101, 255, 102, 255}},
            {{0, 0, 0, 255}, 0.2f, {51, 51, 51, 255}},
            {{255, 255, 255, 0}, 0.2f, {255, 255, 255, 0}},
        };
        for (auto const& c : cases)
            CHECK_CASE_EQUAL(colourText(c.colour), colourText(c.expected),
                             colourText(c.colour.IncreaseLuminance(c.amount)));

        // Alpha survives unchanged at every value.
        for (int alpha = 0; alpha < 256; ++alpha) {
            // Turned into a float and cut back to a byte, an alpha might lose 1 at some values and
            // not at others, so all 256 are tried.
            ByteColour const colour(10, 200, 30, static_cast<unsigned char>(alpha));
            CHECK_CASE_EQUAL(alpha, alpha, int(colour.IncreaseLuminance(0.1f).Alpha()));
        }
    }

    TEST(BakeAlphaOverABackground)
    {
        struct Case {
            ByteColour colour;
            ByteColour background;
            ByteColour expected;
        };
        // Each channel is mixed by the alpha of the upper colour: 240 * 128 / 255 is 120.5 and is
        // cut to 120, and 255 gives 128. The background counts as solid whatever its own alpha
        // says, and the result has alpha 255, even where both alphas are 0.
        Case const cases[] = {
            {{240, 255, 255, 128}, {0, 0, 0, 255}, {120, 128, 128, 255}},
            {{240, 255, 255, 255}, {0, 0, 0, 0}, {240, 255, 255, 255}},
            {{240, 255, 255, 0}, {10, 20, 30, 0}, {10, 20, 30, 255}},
        };
        for (auto const& c : cases)
            CHECK_CASE_EQUAL(colourText(c.colour) + " over " + colourText(c.background), colourText(c.expected),
                             colourText(c.colour.BakeAlpha(c.background)));

        // One quarter of the colour and three quarters of the background: green is 0.5 * 0.25 + 1
        // * 0.75 = 0.875. The background's alpha of 0 again has no influence.
        math::Colourf const baked = math::Colourf(1, 0.5f, 0, 0.25f).BakeAlpha(math::Colourf(0, 1, 0.5f, 0));
        CHECK_CLOSE(0.25f, baked.Red(), 1e-6f);
        CHECK_CLOSE(0.875f, baked.Green(), 1e-6f);
        CHECK_CLOSE(0.375f, baked.Blue(), 1e-6f);
        CHECK_EQUAL(1.0f, baked.Alpha());
    }

    TEST(ProductAndEquality)
    {
        math::Colourf const colour(0.2f, 0.4f, 0.6f, 0.8f);
        CHECK(colour * math::Colourf(1, 1, 1, 1) == colour);
        // The product is taken member by member and includes alpha: 0.8 * 0.5 = 0.4. The factors
        // 0, 0.5 and 1 bring no rounding error of their own, so comparing with == works here.
        CHECK(colour * math::Colourf(0.5f, 0, 1, 0.5f) == math::Colourf(0.1f, 0, 0.6f, 0.4f));
        // Alpha takes part in the comparison, and a difference of 0.01 in one member is enough to
        // make two colours unequal.
        CHECK(!(colour == math::Colourf(0.2f, 0.4f, 0.6f, 0.81f)));
        CHECK(!(colour == math::Colourf(0.21f, 0.4f, 0.6f, 0.8f)));
        CHECK(ByteColour(1, 2, 3, 4) == ByteColour(1, 2, 3, 4));
        CHECK(!(ByteColour(1, 2, 3, 4) == ByteColour(1, 2, 3, 5)));
    }
}

} // namespace
