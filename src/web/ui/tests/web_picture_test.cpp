// Pictures scaled to the browser's size and compressed as JPEG.
#include "web/ui/web_picture.h"

#include "codecs/codec_jpeg.h"
#include "image/image.h"
#include "image/tests/picture_settings.h"
#include "runtime/service.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTest++.h>
#include <turbojpeg.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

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
        unsigned const scale = plane == 0 ? 1 : 2;
        auto* const bytes = const_cast<std::uint8_t*>(picture.getPlane(plane));
        for (unsigned y = 0; y < (height + scale - 1) / scale; ++y)
            for (unsigned x = 0; x < (width + scale - 1) / scale; ++x) {
                unsigned const quadrant = (x * scale < width / 2 ? 0 : 1) + (y * scale < height / 2 ? 0 : 2);
                bytes[y * unsigned(picture.getLinesize(plane)) + x] = s_colours[quadrant][plane];
            }
    }
    return picture;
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
            REQUIRE CHECK_CASE(c.name, tjDecompressHeader3(turbo, bytes, jpeg.size(), &width, &height, &subsampling,
                                                           &colourspace) == 0);
            CHECK_CASE_EQUAL(c.name, int(TJSAMP_420), subsampling);
            std::vector<std::uint8_t> planes[3];
            unsigned char* to[3] = {};
            int strides[3] = {};
            for (int plane = 0; plane < 3; ++plane) {
                strides[plane] = tjPlaneWidth(plane, width, TJSAMP_420);
                planes[plane].resize(std::size_t(strides[plane]) *
                                     std::size_t(tjPlaneHeight(plane, height, TJSAMP_420)));
                to[plane] = planes[plane].data();
            }
            REQUIRE CHECK_CASE(c.name,
                               tjDecompressToYUVPlanes(turbo, bytes, jpeg.size(), to, width, strides, height, 0) == 0);
            for (unsigned quadrant = 0; quadrant < 4; ++quadrant)
                for (int plane = 0; plane < 3; ++plane) {
                    int const scale = plane == 0 ? 1 : 2;
                    int const x = ((quadrant % 2 == 0 ? width / 4 : 3 * width / 4)) / scale;
                    int const y = ((quadrant < 2 ? height / 4 : 3 * height / 4)) / scale;
                    int const got = planes[plane][std::size_t(y) * std::size_t(strides[plane]) + std::size_t(x)];
                    CHECK_CASE(c.name + std::string(", quadrant ") + std::to_string(quadrant) + ", plane " +
                                   std::to_string(plane) + ": " + std::to_string(got),
                               std::abs(got - int(s_colours[quadrant][plane])) <= 3);
                }
        }
        tjDestroy(turbo);
    }

    TEST(PicturesFitTheAskedSizeAndNoSizeGivesNoPicture)
    {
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
        for (dvrImage const& picture : {grey(640, 480), planar(640, 480)}) {
            // One encoder for all sizes, as one send uses it: its output buffer is reused and grows.
            dvr::WebPictureEncoder encoder(50);
            for (Case const& c : cases) {
                // A subsampled picture's odd height is raised by one.
                bool const subsampled = picture.getPixelFormat() == dvr::PixelFormat::YUV420P;
                unsigned const expectedHeight = c.decodedHeight + (subsampled && c.decodedHeight % 2 == 1 ? 1 : 0);
                std::string const jpeg = encoder.encode(picture, c.width, c.height);
                CHECK_CASE_EQUAL(c.name, c.decodedWidth == 0, jpeg.empty());
                if (jpeg.empty())
                    continue;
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
        CHECK(encoder.encode(dvrImage(), 100, 100).empty());
    }
}
