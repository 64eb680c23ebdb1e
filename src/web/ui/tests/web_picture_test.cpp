// Pictures scaled to the browser's size and compressed as JPEG.
#include "web/ui/web_picture.h"

#include "codecs/codec_jpeg.h"
#include "image/image.h"
#include "image/tests/picture_settings.h"
#include "runtime/service.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTest++.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Builds pictures whose pixel values are known, sends them through WebPictureEncoder and decodes
// the returned JPEG to see what a browser would get. The helpers fill either one packed RGB plane
// or three 4:2:0 planes, the latter holding studio-range levels that the JPEG should hold
// stretched to full range. One test compares the decoded planes without turning them into RGB, one
// compares every decoded RGB pixel, and one looks at picture sizes and at requests that yield an
// empty string. Each test installs its picture settings before it makes an encoder.
dvrImage grey(unsigned width, unsigned height)
{
    dvrImage picture(width, height, dvr::PixelFormat::RGB24, std::nullopt, 1);
    for (unsigned y = 0; y < height; ++y)
        std::memset(const_cast<std::uint8_t*>(picture.getPlane(0)) + y * picture.getLinesize(0), 0x80, width * 3);
    return picture;
}

// A decoder's planar 4:2:0 picture, mid-grey.
dvrImage planar(unsigned width, unsigned height)
{
    dvrImage picture(width, height, dvr::PixelFormat::YUV420P, std::nullopt, 32);
    for (unsigned plane = 0; plane < 3; ++plane)
        std::memset(const_cast<std::uint8_t*>(picture.getPlane(plane)), 0x80, std::size_t(picture.getPlaneSize(plane)));
    return picture;
}

// A planar 4:2:0 picture of four quadrants of different colours, the right quarter's columns and
// the bottom rows with an odd count of pixels when width or height is odd.
std::uint8_t const s_colours[4][3] = {{60, 90, 200}, {200, 160, 60}, {120, 200, 120}, {30, 128, 128}};

dvrImage quadrants(unsigned width, unsigned height)
{
    dvrImage picture(width, height, dvr::PixelFormat::YUV420P, std::nullopt, 32);
    for (unsigned plane = 0; plane < 3; ++plane) {
        // Chroma planes have half the luma resolution in both directions, so one step in them
        // covers two picture pixels.
        unsigned const scale = plane == 0 ? 1 : 2;
        auto* const bytes = const_cast<std::uint8_t*>(picture.getPlane(plane));
        // Rounds up so that an odd last row or column still gets a chroma sample: 481 rows need
        // 241 chroma rows, where plain halving would leave the last one unset.
        for (unsigned y = 0; y < (height + scale - 1) / scale; ++y)
            for (unsigned x = 0; x < (width + scale - 1) / scale; ++x) {
                // Multiplying by scale brings a chroma position back to picture pixels, so all
                // planes change colour at the same place. With a width of 641 the border is at
                // 320: luma column 320 and chroma column 160 both start the right half. The sum
                // counts 0 and 1 along the top, 2 and 3 along the bottom.
                unsigned const quadrant = (x * scale < width / 2 ? 0 : 1) + (y * scale < height / 2 ? 0 : 2);
                bytes[y * unsigned(picture.getLinesize(plane)) + x] = s_colours[quadrant][plane];
            }
    }
    return picture;
}

// A studio-range plane value as the full-range JPEG holds it: luma 16..235 and chroma 16..240 around
// 128 onto 0..255.
int fullRange(int plane, int value)
{
    // 219 and 224 are the lengths of the studio ranges, 235 - 16 and 240 - 16. Luma 60 becomes 44
    // * 255 / 219 = 51.2, so 51; chroma 200 becomes 72 * 255 / 224 + 128 = 209.96, so 210.
    double const full = plane == 0 ? (value - 16) * 255.0 / 219 : (value - 128) * 255.0 / 224 + 128;
    // Levels outside the studio range would leave the byte range: luma 4 gives -14 and is held at
    // 0.
    return std::clamp(int(std::lround(full)), 0, 255);
}

// Every sample of a plane has the same level, so scaling within a plane cannot change it. A
// decoded colour that is off therefore points to the range conversion, to planes being mixed or to
// the compression.
dvrImage uniform(unsigned width, unsigned height, std::uint8_t const (&levels)[3])
{
    dvrImage picture(width, height, dvr::PixelFormat::YUV420P, std::nullopt, 32);
    for (unsigned plane = 0; plane < 3; ++plane)
        std::memset(const_cast<std::uint8_t*>(picture.getPlane(plane)), levels[plane],
                    std::size_t(picture.getPlaneSize(plane)));
    return picture;
}

dvrImage uniformRgb(unsigned width, unsigned height, std::uint8_t const (&rgb)[3])
{
    dvrImage picture(width, height, dvr::PixelFormat::RGB24, std::nullopt, 1);
    // Rows are placed by the picture's line size and not by 3 * width, so the fill does not depend
    // on the two being equal.
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x)
            std::memcpy(const_cast<std::uint8_t*>(picture.getPlane(0)) + y * picture.getLinesize(0) + 3 * x, rgb, 3);
    return picture;
}

// The largest difference of any decoded pixel's channel from rgb; 999 when the JPEG does not decode.
int largestDifference(std::string const& jpeg, std::uint8_t const (&rgb)[3])
{
    tjhandle const turbo = tjInitDecompress();
    auto const* const bytes = reinterpret_cast<unsigned char const*>(jpeg.data());
    int width = 0;
    int height = 0;
    int subsampling = -1;
    int colourspace = -1;
    // Two bytes differ by 255 at most, so 999 cannot be a measured result and fails the callers'
    // limit of 3 without a separate error flag.
    int largest = 999;
    if (tjDecompressHeader3(turbo, bytes, jpeg.size(), &width, &height, &subsampling, &colourspace) == 0) {
        std::vector<std::uint8_t> pixels(std::size_t(width) * std::size_t(height) * 3);
        // A pitch of 0 tells TurboJPEG that rows are packed without padding. The i % 3 below
        // relies on this to find the channel; padded rows would shift it.
        if (tjDecompress2(turbo, bytes, jpeg.size(), pixels.data(), width, 0, height, TJPF_RGB, 0) == 0) {
            // Reset only once decoding has succeeded, since the maximum below could never fall
            // under 999.
            largest = 0;
            for (std::size_t i = 0; i < pixels.size(); ++i)
                largest = std::max(largest, std::abs(int(pixels[i]) - int(rgb[i % 3])));
        }
    }
    tjDestroy(turbo);
    return largest;
}

} // namespace

SUITE(WebPicture)
{
    TEST(AReducedPictureKeepsItsColoursInTheirPlaces)
    {
        // Each quadrant's centre in the decoded planes against the quadrant's own values: a plane
        // scaled with another's geometry, read with the wrong line size or put in another plane's
        // place shows here.
        struct Case {
            char const* name;
            unsigned width, height;
            int tileWidth, tileHeight;
        } const cases[] = {
            {"a camera's picture to the live tile", 800, 600, 320, 240},
            {"a large picture, halved twice first", 1920, 1080, 320, 240},
            {"odd sizes", 641, 481, 199, 150},
        };
        dvr::Installed<dvr::ImageSettings, image_test::PictureSettings> const pictureSettings;
        tjhandle const turbo = tjInitDecompress();
        for (Case const& c : cases) {
            dvr::WebPictureEncoder encoder(90);
            std::string const jpeg = encoder.encode(quadrants(c.width, c.height), c.tileWidth, c.tileHeight);
            auto const* const bytes = reinterpret_cast<unsigned char const*>(jpeg.data());
            int width = 0;
            int height = 0;
            int subsampling = -1;
            int colourspace = -1;
            // REQUIRE ends the test here on failure, because the plane sizes below are computed
            // from the width and height this call fills in.
            REQUIRE CHECK_CASE(c.name, tjDecompressHeader3(turbo, bytes, jpeg.size(), &width, &height, &subsampling,
                                                           &colourspace) == 0);
            // The plane sizes and the halved chroma positions below hold for 4:2:0 only.
            CHECK_CASE_EQUAL(c.name, int(TJSAMP_420), subsampling);
            std::vector<std::uint8_t> planes[3];
            unsigned char* to[3] = {};
            int strides[3] = {};
            for (int plane = 0; plane < 3; ++plane) {
                // TurboJPEG rounds up for odd sizes: a width of 199 gives 200 for luma and 100 for
                // chroma. The buffers must follow its figures, as the decoder writes whole planes
                // of that size.
                strides[plane] = tjPlaneWidth(plane, width, TJSAMP_420);
                planes[plane].resize(std::size_t(strides[plane]) *
                                     std::size_t(tjPlaneHeight(plane, height, TJSAMP_420)));
                to[plane] = planes[plane].data();
            }
            // Decoding to planes leaves out the conversion to RGB, so an error stays visible in
            // the plane that caused it.
            REQUIRE CHECK_CASE(c.name,
                               tjDecompressToYUVPlanes(turbo, bytes, jpeg.size(), to, width, strides, height, 0) == 0);
            for (unsigned quadrant = 0; quadrant < 4; ++quadrant)
                for (int plane = 0; plane < 3; ++plane) {
                    int const scale = plane == 0 ? 1 : 2;
                    // The centre lies far from the borders, where scaling and compression blend
                    // neighbouring colours. In a picture 320 wide the right quadrants are read at
                    // luma column 240 and chroma column 120, with the border at 160.
                    int const x = ((quadrant % 2 == 0 ? width / 4 : 3 * width / 4)) / scale;
                    int const y = ((quadrant < 2 ? height / 4 : 3 * height / 4)) / scale;
                    int const got = planes[plane][std::size_t(y) * std::size_t(strides[plane]) + std::size_t(x)];
                    // The limit of 3 leaves room for rounding and lossy compression, yet still
                    // catches a missing stretch: the first quadrant's 60, 90, 200 should arrive as
                    // 51, 85, 210.
                    CHECK_CASE(c.name + std::string(", quadrant ") + std::to_string(quadrant) + ", plane " +
                                   std::to_string(plane) + ": " + std::to_string(got),
                               std::abs(got - fullRange(plane, s_colours[quadrant][plane])) <= 3);
                }
        }
        tjDestroy(turbo);
    }

    TEST(StudioRangePicturesDecodeToFullRangeColoursOnEveryPath)
    {
        // BT.601 studio levels and the RGB a browser should show for them, over every pixel: without
        // the stretch black decodes as 16 and white as 235; an odd tile width shows in its last
        // column when the compressor's read past it finds another plane's bytes.
        struct Colour {
            char const* name;
            std::uint8_t yuv[3];
            // Values are rounded and clipped to 0..255. For red, luma 81 stretches to 65 * 255 /
            // 219 = 75.7, and the red channel adds 1.596 * (240 - 128) = 178.8, which makes 254.
            std::uint8_t rgb[3];
        } const colours[] = {
            {"black", {16, 128, 128}, {0, 0, 0}},
            {"white", {235, 128, 128}, {255, 255, 255}},
            {"mid grey", {126, 128, 128}, {128, 128, 128}},
            {"below black", {4, 128, 128}, {0, 0, 0}},
            {"above white", {250, 128, 128}, {255, 255, 255}},
            {"red", {81, 90, 240}, {254, 0, 0}},
            {"green", {145, 54, 34}, {0, 255, 1}},
            {"blue", {41, 240, 110}, {0, 0, 255}},
            {"a dull blue", {100, 150, 110}, {69, 104, 142}},
            {"a dark red", {60, 100, 170}, {118, 28, 0}},
        };
        struct Path {
            char const* name;
            unsigned width, height;
            // The tile sizes choose the path: 800 to 320 is a factor of 2.5, 640 to 320 exactly 2,
            // and 160 to 320 an enlargement. The unscaled 318 has chroma planes 159 wide, an odd
            // width without any reduction.
            int tileWidth, tileHeight;
        } const paths[] = {
            {"reduced by area averaging", 800, 600, 320, 240},       {"odd sizes, reduced", 641, 481, 199, 150},
            {"halved to the tile's size", 640, 480, 320, 240},       {"already at the tile's size", 318, 240, 318, 240},
            {"enlarged by the general scaling", 160, 120, 320, 240},
        };
        dvr::Installed<dvr::ImageSettings, image_test::PictureSettings> const pictureSettings;
        // One encoder serves all paths and colours, so anything left over from an earlier picture
        // of another size or colour would show as a wrong pixel.
        dvr::WebPictureEncoder encoder(90);
        for (Path const& path : paths)
            for (Colour const& colour : colours) {
                int const difference = largestDifference(
                    encoder.encode(uniform(path.width, path.height, colour.yuv), path.tileWidth, path.tileHeight),
                    colour.rgb);
                CHECK_CASE(std::string(path.name) + ", " + colour.name + ": " + std::to_string(difference),
                           difference <= 3);
            }
        // RGB pictures are full range already: their colours stay as they are.
        for (Colour const& colour : colours) {
            // The colour put in is also the one expected. A studio stretch applied here by mistake
            // would move the dull blue's red channel from 69 to about 62, beyond the limit.
            int const difference =
                largestDifference(encoder.encode(uniformRgb(640, 480, colour.rgb), 320, 240), colour.rgb);
            CHECK_CASE(std::string("RGB ") + colour.name + ": " + std::to_string(difference), difference <= 3);
        }
    }

    TEST(PicturesFitTheAskedSizeAndNoSizeGivesNoPicture)
    {
        // The expected sizes keep the 4:3 shape of the 640 x 480 source within the asked box: 40 x
        // 300 is bound by its width, a sixteenth of 640, so the height is 480 / 16 = 30. The cases
        // without a picture come last, after successful ones, so bytes kept from an earlier
        // picture would be noticed.
        struct Case {
            char const* name;
            int width;
            int height;
            unsigned decodedWidth; // 0: no picture
            unsigned decodedHeight;
        } const cases[] = {
            {"the default 100 x 100", 100, 100, 100, 75},
            {"taller than wide", 40, 300, 40, 30},
            {"larger than the one before", 320, 320, 320, 240},
            {"0 x 0", 0, 0, 0, 0},
            {"a width of 0", 0, 100, 0, 0},
            {"a negative height", 100, -5, 0, 0},
        };
        dvr::Installed<dvr::ImageSettings, image_test::PictureSettings> const pictureSettings;
        // The same cases run for a packed RGB picture and a subsampled one, which differ only in
        // the expected height.
        for (dvrImage const& picture : {grey(640, 480), planar(640, 480)}) {
            // One encoder for all sizes, as one send uses it: its output buffer is reused and grows.
            dvr::WebPictureEncoder encoder(50);
            for (Case const& c : cases) {
                // A subsampled picture's odd height is raised by one.
                bool const subsampled = picture.getPixelFormat() == dvr::PixelFormat::YUV420P;
                // Of the heights listed only 75 is odd, so the planar picture is expected at 100 x
                // 76 there. A height of 0 stays 0.
                unsigned const expectedHeight = c.decodedHeight + (subsampled && c.decodedHeight % 2 == 1 ? 1 : 0);
                std::string const jpeg = encoder.encode(picture, c.width, c.height);
                CHECK_CASE_EQUAL(c.name, c.decodedWidth == 0, jpeg.empty());
                if (jpeg.empty())
                    continue;
                // FF D8 is the marker that starts every JPEG; the length is tested first so that
                // both bytes exist when they are read.
                CHECK_CASE(c.name, jpeg.size() > 2 && std::uint8_t(jpeg[0]) == 0xFF && std::uint8_t(jpeg[1]) == 0xD8);
                dvrCodec_jpeg decoder(0);
                dvrImage decoded;
                CHECK_CASE(c.name, decoder.decode(reinterpret_cast<unsigned char const*>(jpeg.data()),
                                                  unsigned(jpeg.size()), decoded, std::nullopt, nullptr, nullptr));
                CHECK_CASE_EQUAL(c.name, c.decodedWidth, decoded.getWidth());
                CHECK_CASE_EQUAL(c.name, expectedHeight, decoded.getHeight());
            }
        }
        dvr::WebPictureEncoder encoder(50);
        // The asked size is valid here, so the empty result is due to the picture, which has no
        // content.
        CHECK(encoder.encode(dvrImage(), 100, 100).empty());
    }
}
