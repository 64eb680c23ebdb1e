// QR code pictures: size, colours, the transparent padding, scaling, and the module matrix compared
// with the QR library's own symbol, pixel by pixel.
#include "runtime/qr_generator.h"

#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>
#include <qrcodegen/qrcodegen.hpp>
#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

std::string describeQRPixel(std::uint8_t const* p)
{
    return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]) + "," + std::to_string(p[3]);
}

// Checks picture against the symbol the library makes of bytes: module (x, y) at row x, column y,
// each scale × scale pixels, plus a white transparent last row and column. Stops at the first wrong
// pixel and names it.
void checkAgainstLibrary(std::string const& name, dvr::QRPicture const& picture, char const* bytes, int scale)
{
    qrcodegen::QrCode const symbol = qrcodegen::QrCode::encodeText(bytes, qrcodegen::QrCode::Ecc::LOW);
    int const modules = symbol.getSize();
    unsigned const side = static_cast<unsigned>(modules + 1); // symbols have odd sizes
    CHECK_CASE_EQUAL(name, side * scale, picture.width);
    CHECK_CASE_EQUAL(name, side * scale, picture.height);
    CHECK_CASE_EQUAL(name, std::size_t{side} * side * scale * scale * 4, picture.pixels.size());
    if (picture.pixels.size() != std::size_t{side} * side * scale * scale * 4)
        return;
    for (unsigned y = 0; y < picture.height; ++y) {
        for (unsigned x = 0; x < picture.width; ++x) {
            int const row = static_cast<int>(y) / scale;
            int const column = static_cast<int>(x) / scale;
            std::string expected = "255,255,255,0";
            if (row < modules && column < modules)
                expected = symbol.getModule(row, column) ? "0,0,0,255" : "255,255,255,255";
            std::string const actual = describeQRPixel(&picture.pixels[(std::size_t{y} * picture.width + x) * 4]);
            if (actual != expected) {
                CHECK_CASE_EQUAL(name + " pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")", expected,
                                 actual);
                return;
            }
        }
    }
}

TEST(PictureOfZHasTheKnownFirstRow)
{
    dvr::QRPicture const picture = generateQRCode(wxString("z"), 1);
    CHECK_EQUAL(22u, picture.width);
    CHECK_EQUAL(22u, picture.height);
    CHECK_EQUAL(22u * 22u * 4u, picture.pixels.size());
    if (picture.pixels.size() < 40)
        return;
    auto const& p = picture.pixels;
    CHECK_EQUAL(0, p[0]);
    CHECK_EQUAL(0, p[1]);
    CHECK_EQUAL(0, p[2]);
    CHECK_EQUAL(255, p[3]);
    CHECK_EQUAL(0, p[4]);
    CHECK_EQUAL(0, p[5]);
    CHECK_EQUAL(0, p[24]);
    CHECK_EQUAL(255, p[27]);
    CHECK_EQUAL(255, p[39]);
}

TEST(PicturesMatchTheLibrarySymbolTransposedAtEveryScale)
{
    std::string const longText(200, 'q'); // a larger symbol than version 1
    struct Case {
        char const* name;
        wxString text;
        char const* bytes; // what the library is expected to encode
    } const cases[] = {
        {"single letter", wxString("z"), "z"},
        {"alphanumeric", wxString("HELLO WORLD 42"), "HELLO WORLD 42"},
        {"URL", wxString("https://example.invalid/a?b=c"), "https://example.invalid/a?b=c"},
        {"non-ASCII in the locale's UTF-8", wxString::FromUTF8("K\xC3\xA4ytt\xC3\xA4j\xC3\xA4 \xE2\x82\xAC"),
         "K\xC3\xA4ytt\xC3\xA4j\xC3\xA4 \xE2\x82\xAC"},
        {"long text", wxString(longText), longText.c_str()},
        // A lone surrogate has no multibyte form: the symbol of the empty text is drawn.
        {"unconvertible", wxString(wxUniChar(0xD800)), ""},
    };
    for (Case const& c : cases) {
        for (int scale : {1, 3}) {
            std::string const name = std::string(c.name) + " at scale " + std::to_string(scale);
            checkAgainstLibrary(name, generateQRCode(c.text, scale), c.bytes, scale);
        }
    }
}

TEST(NoPictureCases)
{
    struct Case {
        char const* name;
        wxString text;
        int scale;
    } const cases[] = {
        {"empty text", wxString(), 6},
        {"empty text at scale 1", wxString(), 1},
        {"scale 0", wxString("z"), 0},
        {"negative scale", wxString("z"), -2},
        {"too long for the largest symbol", wxString(3000, 'a'), 1},
        {"too many bytes for a 32-bit buffer", wxString("z"), 2000},
    };
    for (auto const& c : cases) {
        dvr::QRPicture const picture = generateQRCode(c.text, c.scale);
        CHECK_CASE_EQUAL(c.name, 0u, picture.width);
        CHECK_CASE_EQUAL(c.name, 0u, picture.height);
        CHECK_CASE(c.name, picture.isEmpty());
    }
}

} // namespace
