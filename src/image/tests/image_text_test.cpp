#include "image/image_text.h"

#include "picture_fixture.h"
#include "testing/case_check.h"
#include "testing/temp_folder.h"
#include "text/ustring.h"
#include "tools/installation_layout.h"

#include <UnitTest++/UnitTestPP.h>

#include <algorithm>
#include <filesystem>
#include <string>

using image_test::fill;
using image_test::PictureFixture;
using image_test::solidRGB32;
using image_test::visibleBytes;

namespace {

using Font = dvrImage::Font;

// The resources folder of these tests: every built-in font name but SourceCodePro-Regular.ttf links to
// the packaged sans font, so that font stands for a missing file. The font paths are fixed on the
// first drawing, so the folder is put in force for that drawing only and lives until the tests end.
void useTestFonts()
{
    static dvr::testing::TempFolder const resources;
    static bool const ready = [] {
        std::filesystem::path const packaged = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
        std::filesystem::create_directories(resources.file("fonts"));
        for (int i = 0; i < static_cast<int>(Font::SourceCodeProRegular); ++i)
            std::filesystem::create_symlink(packaged, resources.file("fonts") / dvr::fontFileName(Font(i)));
        resources.write("brand.json", "{\"productname\": \"Vorelt\"}\n");
        dvr::InstallationLayout const previous = dvr::installationLayout();
        dvr::InstallationLayout layout = previous;
        layout.resourcesDirectory = dvr::UString::fromUTF8(resources.path().string());
        dvr::setInstallationLayout(layout);
        solidRGB32(8, 8, 0, 0, 0, 255).addText(4, 0, 6, "x", Font::AileronRegular, 0, 0, 0, 0, false, 0, false);
        dvr::setInstallationLayout(previous);
        return true;
    }();
    (void)ready;
}

std::uint8_t const* pixel(dvrImage const& picture, unsigned x, unsigned y)
{
    return picture.getPlane(0) + y * static_cast<unsigned>(picture.getLinesize(0)) + x * 4;
}

// The columns of row y whose red byte is not the given one.
std::vector<unsigned> columnsNotRed(dvrImage const& picture, unsigned y, std::uint8_t red)
{
    std::vector<unsigned> columns;
    for (unsigned x = 0; x < picture.getWidth(); ++x)
        if (pixel(picture, x, y)[0] != red)
            columns.push_back(x);
    return columns;
}

// The rightmost column with a non-black red byte; -1 when there is none.
int rightmostDrawn(dvrImage const& picture)
{
    int rightmost = -1;
    for (unsigned y = 0; y < picture.getHeight(); ++y)
        for (unsigned x = 0; x < picture.getWidth(); ++x)
            if (pixel(picture, x, y)[0] != 0)
                rightmost = std::max(rightmost, static_cast<int>(x));
    return rightmost;
}

dvrImage white(dvrImage const& picture, unsigned size, unsigned x, unsigned y, dvr::UString const& text)
{
    return picture.addText(size, x, y, text, Font::AileronRegular, 255, 255, 255, 255, false, 0, false);
}

} // namespace

SUITE(TextOverlay)
{
    TEST_FIXTURE(PictureFixture, TextIsDrawnInItsColourNearItsBaselineOnACopy)
    {
        useTestFonts();
        dvrImage const source = solidRGB32(120, 40, 0, 0, 0, 77);
        dvrImage const result =
            source.addText(16, 4, 24, "Vorelt", Font::AileronRegular, 255, 0, 0, 255, false, 0, false);
        REQUIRE CHECK(result.isOk());
        CHECK_EQUAL(dvr::RGB32, result.getPixelFormat());
        unsigned drawn = 0;
        for (unsigned y = 0; y < 40; ++y)
            for (unsigned x = 0; x < 120; ++x) {
                std::uint8_t const* p = pixel(result, x, y);
                CHECK(p[1] == 0 && p[2] == 0 && p[3] == 77);
                if (p[0] != 0) {
                    ++drawn;
                    CHECK(x >= 4 && y >= 24 - 16 - 2 && y <= 24 + 8);
                }
                CHECK_EQUAL(0, pixel(source, x, y)[0]);
            }
        CHECK(drawn > 20);
    }

    TEST_FIXTURE(PictureFixture, TextThatCannotBeDrawnGivesAnEmptyPicture)
    {
        useTestFonts();
        std::string threeByteCharacters;
        for (int i = 0; i < 34; ++i)
            threeByteCharacters += "\u20ac";
        struct Case {
            char const* name;
            unsigned y;
            std::string text;
            Font font;
            bool drawn;
        };
        // Size 16 with margin 4: the baseline may not lie above row 20.
        Case const cases[] = {
            {"baseline at size + margin", 20, "A", Font::AileronRegular, true},
            {"baseline one row higher", 19, "A", Font::AileronRegular, false},
            {"100 ASCII bytes", 30, std::string(100, 'x'), Font::AileronRegular, true},
            {"101 ASCII bytes", 30, std::string(101, 'x'), Font::AileronRegular, false},
            {"33 three-byte characters", 30, threeByteCharacters.substr(3), Font::AileronRegular, true},
            {"34 three-byte characters", 30, threeByteCharacters, Font::AileronRegular, false},
            {"font file missing", 30, "A", Font::SourceCodeProRegular, false},
            {"packaged bold font", 30, "A", Font::RobotoBold, true},
        };
        dvrImage const source = solidRGB32(64, 40, 10, 10, 10, 255);
        for (Case const& c : cases) {
            dvrImage const result = source.addText(16, 2, c.y, dvr::UString::fromUTF8(c.text), c.font, 255, 255, 255,
                                                   255, true, 4, false);
            CHECK_CASE_EQUAL(c.name, c.drawn, result.isOk());
        }
        CHECK(!dvrImage().addText(16, 2, 30, "A", Font::AileronRegular, 255, 255, 255, 255, false, 0, false).isOk());
    }

    TEST_FIXTURE(PictureFixture, BackgroundBoxReachesTheMarginAroundTheText)
    {
        useTestFonts();
        // The font has no glyphs for these ideographs: nothing is drawn, the box remains. Row 31 lies
        // inside the box below the baseline (30), row 33 just below it (margin 3).
        dvrImage const grey = solidRGB32(60, 40, 200, 200, 200, 255);
        auto box = [&grey](unsigned x, dvr::UString const& text, bool monospace) {
            return grey.addText(12, x, 30, text, Font::AileronRegular, 255, 255, 255, 255, true, 3, monospace);
        };

        dvrImage const missing = box(10, "\u6f22\u5b57", false);
        std::vector<unsigned> const marginOnly = {7, 8, 9, 10, 11, 12};
        CHECK(marginOnly == columnsNotRed(missing, 31, 200));
        CHECK_EQUAL(100, pixel(missing, 7, 31)[1]);
        CHECK_EQUAL(255, pixel(missing, 7, 31)[3]);
        CHECK(columnsNotRed(missing, 33, 200).empty());

        // With monospace every code point counts as the width of "M", however many bytes it takes.
        std::vector<unsigned> const twoCharacters = columnsNotRed(box(10, "\u6f22\u5b57", true), 32, 200);
        CHECK(twoCharacters.size() > marginOnly.size());
        CHECK(twoCharacters == columnsNotRed(box(10, "AB", true), 32, 200));

        // A box that would begin left of column 0 is not drawn.
        CHECK(columnsNotRed(box(2, "\u6f22", false), 31, 200).empty());
    }

    TEST_FIXTURE(PictureFixture, CaptionEndsBeforeTheFirstGlyphReachingTheLastColumn)
    {
        useTestFonts();
        dvrImage const wide = solidRGB32(200, 30, 0, 0, 0, 255);
        int const threeWide = rightmostDrawn(white(wide, 14, 2, 20, "WWW"));
        REQUIRE CHECK(threeWide > rightmostDrawn(white(wide, 14, 2, 20, "WW")));

        // The third W reaches the last column of a picture that wide; an "i" in its place fits.
        dvrImage const narrow = solidRGB32(static_cast<unsigned>(threeWide), 30, 0, 0, 0, 255);
        dvrImage const twoW = white(narrow, 14, 2, 20, "WW");
        CHECK(visibleBytes(twoW, 0) != visibleBytes(white(narrow, 14, 2, 20, "WWi"), 0));
        CHECK(visibleBytes(twoW, 0) == visibleBytes(white(narrow, 14, 2, 20, "WWWi"), 0));
        CHECK(rightmostDrawn(twoW) < threeWide - 1);

        // Text starting past the edge leaves the picture as it was; glyphs below the bottom are cut.
        CHECK(visibleBytes(narrow, 0) == visibleBytes(white(narrow, 14, threeWide - 2, 20, "W"), 0));
        CHECK(white(narrow, 14, 2, 29, "gjpqy").isOk());
    }

    TEST_FIXTURE(PictureFixture, PlanarPictureGetsItsCaptionAndKeepsItsFormat)
    {
        useTestFonts();
        dvrImage const source(64, 32, dvr::YUV420P, std::nullopt, 1);
        fill(source, [](unsigned plane, unsigned, unsigned) { return plane == 0 ? 16 : 128; });
        dvrImage const result = white(source, 16, 2, 24, "Yes");
        REQUIRE CHECK(result.isOk());
        CHECK_EQUAL(dvr::YUV420P, result.getPixelFormat());
        CHECK_EQUAL(64u, result.getWidth());
        std::vector<std::uint8_t> const luma = visibleBytes(result, 0);
        CHECK(std::any_of(luma.begin(), luma.end(), [](std::uint8_t y) { return y > 100; }));
    }

    TEST(GlyphEdgesBlendInLinearLight)
    {
        struct Case {
            char const* name;
            unsigned under, colour, alpha, coverage, expected;
        };
        Case const cases[] = {
            {"full cover 64", 0, 64, 255, 255, 64},
            {"full cover 127", 0, 127, 255, 255, 127},
            {"full cover 128", 255, 128, 255, 255, 128},
            {"full cover 200", 0, 200, 255, 255, 200},
            {"full cover 254", 0, 254, 255, 255, 254},
            {"full cover 255", 0, 255, 255, 255, 255},
            {"full cover 1 truncates to 0", 0, 1, 255, 255, 0},
            {"white at half cover over black", 0, 255, 255, 128, 186},
            {"black at half cover over white", 255, 0, 255, 128, 185},
            {"white at half opacity over black", 0, 255, 128, 255, 186},
            {"no cover keeps black", 0, 255, 255, 0, 0},
        };
        for (Case const& c : cases)
            CHECK_CASE_EQUAL(c.name, c.expected,
                             unsigned{dvr::blendTextByte(static_cast<std::uint8_t>(c.under), c.colour, c.alpha, c.coverage)});
    }
}
