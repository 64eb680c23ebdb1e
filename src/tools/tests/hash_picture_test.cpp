// Tests of the hash pictures: the bit queue, layering and cropping, flood fill, known pixels of the
// picture of a known fingerprint, and the empty picture for texts of any other length.
#include "tools/hash_picture.h"

#include "testing/case_check.h"
#include "tools/bitmap.h"

#include <UnitTest++/UnitTestPP.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using dvr::Bitmap;
using dvr::RgbPixel;

RgbPixel const kHashBackgroundColour{239, 236, 228};
RgbPixel const kEmptyGrey{208, 208, 208};
RgbPixel const kLayerWhite{255, 255, 255};
RgbPixel const kPaletteRed{244, 67, 54};
RgbPixel const kPaletteGreen{139, 195, 74};
RgbPixel const kPaletteYellow{255, 235, 59};
RgbPixel const kPaletteLime{205, 220, 57};
RgbPixel const kPaletteOrange{255, 152, 0};
RgbPixel const kOutline{0, 0, 0};

char const* const kFingerprint = "3B:06:D9:E0:CD:72:09:D6:DB:FC:3F:C0:24:5E:B2:A1:FF:28:F7:56";

// Owns a malloc'ed picture and reads its pixels.
class Picture
{
public:
    explicit Picture(unsigned char* bytes, math::Size size = math::Size(128, 128)) : m_bytes(bytes), m_size(size) {}

    static Picture of(std::string const& text)
    {
        math::Size size(-1, -1);
        unsigned char* bytes = visualizeHash_raw(text, size);
        return Picture(bytes, size);
    }

    math::Size size() const { return m_size; }
    unsigned char const* bytes() const { return m_bytes.get(); }
    RgbPixel at(int x, int y) const
    {
        unsigned char const* p = m_bytes.get() + (y * m_size.GetWidth() + x) * 3;
        return {p[0], p[1], p[2]};
    }
    bool sameAs(Picture const& other) const
    {
        return m_size == other.m_size &&
               std::memcmp(bytes(), other.bytes(), std::size_t(m_size.GetWidth() * m_size.GetHeight() * 3)) == 0;
    }

private:
    struct Free {
        void operator()(unsigned char* p) const { std::free(p); }
    };
    std::unique_ptr<unsigned char, Free> m_bytes;
    math::Size m_size;
};

std::string pixelText(RgbPixel const& p)
{
    std::ostringstream out;
    out << int(p.red) << "," << int(p.green) << "," << int(p.blue);
    return out.str();
}

struct Probe {
    int x, y;
    RgbPixel colour;
};

void checkProbes(Picture const& picture, std::vector<Probe> const& probes)
{
    for (auto const& probe : probes) {
        std::ostringstream name;
        name << "(" << probe.x << "," << probe.y << ")";
        CHECK_CASE_EQUAL(name.str(), pixelText(probe.colour), pixelText(picture.at(probe.x, probe.y)));
    }
}

SUITE(HashPicture)
{
    TEST(BitQueueTakesLowBitsFirstFromTheFront)
    {
        std::deque<bool> bits;
        feedBits(bits, 13);
        feedBits(bits, 85);
        feedBits(bits, 123);
        CHECK_EQUAL(24u, bits.size());
        std::vector<bool> const first(bits.begin(), bits.begin() + 8);
        CHECK(first == std::vector<bool>({false, false, false, false, true, true, false, true}));

        CHECK_EQUAL(0u, eatBits(bits, 0));
        CHECK_EQUAL(0u, eatBits(bits, -3));
        CHECK_EQUAL(24u, bits.size());
        // 13 taken low bit first: bits 0, 0, 0, 0, 1, 1, 0, 1 become 10110000.
        CHECK_EQUAL(176u, eatBits(bits, 8));
        CHECK_EQUAL(0u, eatBits(bits, 1));
        CHECK_EQUAL(5u, eatBits(bits, 3));
        CHECK_EQUAL(2u, eatBits(bits, 3));
        CHECK_EQUAL(9u, bits.size());
        CHECK_EQUAL(189u, eatBits(bits, 8));
        CHECK_EQUAL(1u, bits.size());
        // Running out early leaves the missing high bits 0.
        CHECK_EQUAL(1u, eatBits(bits, 5));
        CHECK(bits.empty());
        CHECK_EQUAL(0u, eatBits(bits, 3));
    }

    TEST(BlitSkipsWhiteAndCropMovesToTheOrigin)
    {
        Bitmap canvas(4, 4);
        canvas.fill(kHashBackgroundColour);
        Bitmap layer(4, 4);
        layer.fill(kLayerWhite);
        layer.setPixel(1, 1, {255, 0, 0});
        blitAndCrop(canvas, layer, math::Size(4, 4), math::Rect(0, 0, 4, 4));
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
                RgbPixel const expected = (x == 1 && y == 1) ? RgbPixel{255, 0, 0} : kHashBackgroundColour;
                CHECK_CASE_EQUAL(x * 10 + y, pixelText(expected), pixelText(canvas.pixel(x, y)));
            }
        }

        Bitmap cropped(2, 2);
        blitAndCrop(cropped, canvas, math::Size(4, 4), math::Rect(1, 1, 2, 2));
        CHECK_EQUAL(pixelText({255, 0, 0}), pixelText(cropped.pixel(0, 0)));
        CHECK_EQUAL(pixelText(kHashBackgroundColour), pixelText(cropped.pixel(1, 0)));
        CHECK_EQUAL(pixelText(kHashBackgroundColour), pixelText(cropped.pixel(0, 1)));
        CHECK_EQUAL(pixelText(kHashBackgroundColour), pixelText(cropped.pixel(1, 1)));

        // The limit cuts the visited part; a rect reaching past the source or the destination is
        // cut too instead of writing out of bounds.
        Bitmap limited(4, 4);
        blitAndCrop(limited, canvas, math::Size(1, 4), math::Rect(0, 0, 4, 4));
        CHECK_EQUAL(pixelText(kHashBackgroundColour), pixelText(limited.pixel(0, 3)));
        CHECK_EQUAL(pixelText(kOutline), pixelText(limited.pixel(1, 0)));
        Bitmap small(2, 2);
        blitAndCrop(small, canvas, math::Size(4, 4), math::Rect(1, 1, 10, 10));
        CHECK_EQUAL(pixelText({255, 0, 0}), pixelText(small.pixel(0, 0)));
    }

    TEST(FloodFillStaysInsideItsFourConnectedRegion)
    {
        // White paper with a black column at x = 2 and a black diagonal cutting off (0, 0).
        auto const paper = [] {
            Bitmap image(5, 4);
            image.fill(kLayerWhite);
            for (int y = 0; y < 4; ++y)
                image.setPixel(2, y, kOutline);
            image.setPixel(1, 0, kOutline);
            image.setPixel(0, 1, kOutline);
            return image;
        };
        RgbPixel const fill{244, 67, 54};

        Bitmap right = paper();
        floodFill(right, 4, 3, fill);
        CHECK(right.pixel(3, 0) == fill && right.pixel(4, 3) == fill);
        CHECK(right.pixel(1, 1) == kLayerWhite);
        CHECK(right.pixel(2, 2) == kOutline);

        // The diagonal holds: four-connected only.
        Bitmap corner = paper();
        floodFill(corner, 0, 0, fill);
        CHECK(corner.pixel(0, 0) == fill);
        CHECK(corner.pixel(1, 1) == kLayerWhite);

        // Starting on the outline recolours the connected outline.
        Bitmap outline = paper();
        floodFill(outline, 2, 0, fill);
        CHECK(outline.pixel(2, 3) == fill);
        CHECK(outline.pixel(1, 0) == fill);
        CHECK(outline.pixel(0, 1) == kOutline);

        // Starting on the fill colour, or outside, changes nothing.
        Bitmap same = paper();
        floodFill(same, 4, 0, kLayerWhite);
        floodFill(same, 9, 9, fill);
        floodFill(same, -1, 0, fill);
        CHECK(same.bytes() == paper().bytes());
    }

    TEST(KnownFingerprintGivesKnownPixels)
    {
        Picture const picture = Picture::of(kFingerprint);
        CHECK(picture.size() == math::Size(128, 128));
        std::vector<Probe> probes;
        // The second circle (colour 0) fills the top-left corner.
        for (int x = 0; x <= 11; ++x)
            probes.push_back({x, 0, kPaletteRed});
        probes.insert(probes.end(), {
                                        // The first circle (colour 4).
                                        {66, 0, kPaletteGreen},
                                        {67, 0, kPaletteGreen},
                                        {70, 20, kPaletteGreen},
                                        // The second circle again.
                                        {18, 32, kPaletteRed},
                                        {19, 32, kPaletteRed},
                                        // The first rectangle (colour 6).
                                        {29, 84, kPaletteYellow},
                                        {30, 84, kPaletteYellow},
                                        // The flat rectangle at canvas x = 60, y 0 to 54: its outline
                                        // itself is filled, over the second circle.
                                        {28, 0, kPaletteOrange},
                                        {28, 22, kPaletteOrange},
                                        {28, 23, kPaletteRed},
                                        // The second thick line crosses canvas x = 70 at y 36, three
                                        // pixels high.
                                        {38, 2, kPaletteRed},
                                        {38, 3, kPaletteOrange},
                                        {38, 4, kPaletteOrange},
                                        {38, 5, kPaletteOrange},
                                        {38, 6, kPaletteRed},
                                        // The black outline of the second circle, then the background.
                                        {38, 36, kOutline},
                                        {38, 37, kHashBackgroundColour},
                                    });
        checkProbes(picture, probes);

        CHECK(picture.sameAs(Picture::of(kFingerprint)));
        CHECK(!picture.sameAs(Picture::of("3A:06:D9:E0:CD:72:09:D6:DB:FC:3F:C0:24:5E:B2:A1:FF:28:F7:56")));
        // Digits of either case read alike.
        CHECK(picture.sameAs(Picture::of("3b:06:d9:e0:cd:72:09:d6:db:fc:3f:c0:24:5e:b2:a1:ff:28:f7:56")));
    }

    TEST(OnePieceOfTwoDigitsDrawsOneSmallCircle)
    {
        // 0xA5 gives colour 5, x bits 0 0 1 0 (4), y from one bit (1) and no radius bits: a lime
        // circle at canvas (71, 41), radius 8, which is picture (39, 9).
        std::string const text = "A5" + std::string(57, 'x');
        Picture const picture = Picture::of(text);
        checkProbes(picture, {
                                 {39, 9, kPaletteLime},
                                 {39, 2, kPaletteLime},
                                 {39, 1, kOutline},
                                 {39, 0, kHashBackgroundColour},
                                 {31, 9, kOutline},
                                 {47, 9, kOutline},
                                 {48, 9, kHashBackgroundColour},
                                 {0, 0, kHashBackgroundColour},
                                 {127, 127, kHashBackgroundColour},
                             });
    }

    TEST(OtherLengthsGiveTheEmptyPicture)
    {
        std::vector<Probe> const probes = {
            {0, 0, kEmptyGrey},
            {66, 0, kEmptyGrey},
            {67, 0, kEmptyGrey},
            {29, 84, kEmptyGrey},
            {30, 84, kEmptyGrey},
            {70, 20, kHashBackgroundColour},
            {18, 32, kHashBackgroundColour},
            {19, 32, kHashBackgroundColour},
        };
        std::string const fingerprint = kFingerprint;
        std::string const texts[] = {"", fingerprint.substr(0, 58), fingerprint + ":", "3B"};
        Picture const empty(visualizeEmpty_raw(math::Size(128, 128)));
        checkProbes(empty, probes);
        for (auto const& text : texts) {
            Picture const picture = Picture::of(text);
            CHECK_CASE(text, picture.size() == math::Size(128, 128));
            CHECK_CASE(text, picture.sameAs(empty));
        }

        // Pictures of 16 pixels or less on a side are plain background.
        Picture const small(visualizeEmpty_raw(math::Size(16, 30)), math::Size(16, 30));
        checkProbes(small, {{0, 0, kHashBackgroundColour}, {15, 29, kHashBackgroundColour}});
        unsigned char* none = visualizeEmpty_raw(math::Size(-5, 10));
        CHECK(none != nullptr);
        std::free(none);
    }
}

} // namespace
