// Pictures scaled to the browser's size and compressed as JPEG.
#include "web/ui/web_picture.h"

#include "codecs/codec_jpeg.h"
#include "image/image.h"
#include "image/tests/picture_settings.h"
#include "runtime/service.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTest++.h>

#include <cstring>
#include <string>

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

} // namespace

SUITE(WebPicture)
{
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
