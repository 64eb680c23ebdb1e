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
            {"0 x 0", 0, 0, 0, 0},
            {"a width of 0", 0, 100, 0, 0},
            {"a negative height", 100, -5, 0, 0},
        };
        dvr::Installed<dvr::ImageSettings, image_test::PictureSettings> const pictureSettings;
        dvrImage const picture = grey(640, 480);
        for (Case const& c : cases) {
            dvrCodec_jpeg encoder(1);
            encoder.setQuality(50);
            std::string const jpeg = dvr::encodeWebPicture(picture, c.width, c.height, encoder);
            CHECK_CASE_EQUAL(c.name, c.decodedWidth == 0, jpeg.empty());
            if (jpeg.empty())
                continue;
            CHECK_CASE(c.name, jpeg.size() > 2 && std::uint8_t(jpeg[0]) == 0xFF && std::uint8_t(jpeg[1]) == 0xD8);
            dvrCodec_jpeg decoder(0);
            dvrImage decoded;
            CHECK_CASE(c.name, decoder.decode(reinterpret_cast<unsigned char const*>(jpeg.data()), unsigned(jpeg.size()),
                                              decoded, std::nullopt, nullptr, nullptr));
            CHECK_CASE_EQUAL(c.name, c.decodedWidth, decoded.getWidth());
            CHECK_CASE_EQUAL(c.name, c.decodedHeight, decoded.getHeight());
        }
        dvrCodec_jpeg encoder(1);
        CHECK(dvr::encodeWebPicture(dvrImage(), 100, 100, encoder).empty());
    }
}
