/*
 * Checks the size arithmetic of the pixel formats, the placing of planes in one memory block and
 * the mapping to FFmpeg's formats. Expected values are written out by hand for small images, with
 * odd sizes where chroma has to round up. The functions take a format and dimensions and need no
 * picture, so the tests use no fixture and share no state.
 */
#include "image/pixel_format.h"

#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <cstring>

SUITE(PixelFormat)
{
    TEST(SizesOfAnEightByEightImage)
    {
        struct Case {
            dvr::PixelFormat format;
            int image, plane1, plane2, bpp, planes;
            bool planar;
            char const* name;
        };
        // The image size covers the planes together: YUV420P has 64 + 16 + 16 = 96 bytes. The bpp
        // column holds whole bytes, so formats of 12 bits per pixel such as Y41P, YUV420P and NV12
        // have 1 there, and size cannot be computed as width * height * bpp.
        Case const cases[] = {
            {dvr::GRAY8, 64, 0, 0, 1, 1, false, "gray"},
            {dvr::YUY2, 128, 0, 0, 2, 1, false, "yuyv422"},
            {dvr::UYVY, 128, 0, 0, 2, 1, false, "uyvy422"},
            {dvr::RGB24, 192, 0, 0, 3, 1, false, "rgb24"},
            {dvr::RGB32, 256, 0, 0, 4, 1, false, "rgba"},
            {dvr::Y41P, 96, 0, 0, 1, 1, false, "uyyvyy411"},
            {dvr::BGR24, 192, 0, 0, 3, 1, false, "bgr24"},
            {dvr::BGR32, 256, 0, 0, 4, 1, false, "bgra"},
            {dvr::YUV422P, 128, 32, 32, 2, 3, true, "yuv422p"},
            {dvr::YUV420P, 96, 16, 16, 1, 3, true, "yuv420p"},
            {dvr::NV12, 96, 32, 0, 1, 2, true, "nv12"},
        };
        for (Case const& c : cases) {
            CHECK_CASE_EQUAL(c.name, c.image, dvr::getImageSize(c.format, 8, 8));
            CHECK_CASE_EQUAL(c.name, c.plane1, dvr::getImageSize(c.format, 8, 8, 1u));
            CHECK_CASE_EQUAL(c.name, c.plane2, dvr::getImageSize(c.format, 8, 8, 2u));
            // Plane numbers beyond the last possible one give 0 and no error.
            CHECK_CASE_EQUAL(c.name, 0, dvr::getImageSize(c.format, 8, 8, 4u));
            CHECK_CASE_EQUAL(c.name, c.bpp, dvr::getBpp(c.format));
            CHECK_CASE_EQUAL(c.name, c.planes, dvr::getPlaneCount(c.format));
            CHECK_CASE_EQUAL(c.name, c.planar, dvr::isPlanar(c.format));
            CHECK_CASE_EQUAL(c.name, std::string(c.name), dvr::getPixelFormatStr(c.format));
            CHECK_CASE_EQUAL(c.name, 7, dvr::getPlaneHeight(c.format, 7, 0));
        }
    }

    TEST(RowsAndLinesOfOddSizes)
    {
        // Seven rows need (7 + 1) / 2 = 4 chroma rows in YUV420P, while YUV422P halves only the
        // width and keeps 7. A plane the format lacks has 0 rows.
        CHECK_EQUAL(4, dvr::getPlaneHeight(dvr::YUV420P, 7, 1));
        CHECK_EQUAL(7, dvr::getPlaneHeight(dvr::YUV422P, 7, 2));
        CHECK_EQUAL(0, dvr::getPlaneHeight(dvr::RGB24, 7, 1));
        CHECK_EQUAL(4, dvr::getPlaneHeight(dvr::NV12, 7, 1));
        CHECK_EQUAL(0, dvr::getPlaneHeight(dvr::NV12, 7, 2));
        // Odd widths round chroma up: 7 + 2 * 4 * 4 bytes.
        CHECK_EQUAL(7 * 7 + 2 * 4 * 4, dvr::getImageSize(dvr::YUV420P, 7, 7));
        CHECK_EQUAL(4, dvr::getLineSize(dvr::YUV420P, 7, 1));
        // NV12 keeps U and V side by side: 4 pairs for 7 pixels make 8 bytes, twice a YUV420P
        // chroma line.
        CHECK_EQUAL(8, dvr::getLineSize(dvr::NV12, 7, 1));
        CHECK_EQUAL(6 * 3, dvr::getLineSize(dvr::Y41P, 12, 0));
        CHECK_EQUAL(0, dvr::getLineSize(dvr::RGB24, 8, 1));
        CHECK(dvr::getLineSize(dvr::RGB24, -1, 0) < 0);
        // Bad dimensions give a negative size when the whole image is asked for, but 0 when a
        // plane is named, so callers must handle both.
        CHECK(dvr::getImageSize(dvr::RGB24, 0, 8) < 0);
        CHECK_EQUAL(0, dvr::getImageSize(dvr::RGB24, 0, 8, 0u));
    }

    TEST(PlanesFollowEachOtherInOneBlock)
    {
        unsigned char block[96] = {};
        unsigned char* planes[4] = {nullptr, nullptr, nullptr, nullptr};
        // No memory is allocated; the pointers lead into the caller's block. Luma takes 8 * 8 = 64
        // bytes and each chroma plane 4 * 4 = 16, which gives the offsets 64 and 80.
        dvr::fillPlanePtrs(dvr::YUV420P, planes, block, 8, 8);
        CHECK(planes[0] == block);
        CHECK(planes[1] == block + 64);
        CHECK(planes[2] == block + 80);
        CHECK(planes[3] == nullptr);

        unsigned char const* nv12[4] = {nullptr, nullptr, nullptr, nullptr};
        dvr::fillPlanePtrs(dvr::NV12, nv12, block, 8, 8);
        CHECK(nv12[1] == block + 64);
        // The second NV12 plane holds both chroma components, so no third pointer is set.
        CHECK(nv12[2] == nullptr);
    }

    TEST(FfmpegMappingRefusesForeignLayouts)
    {
        for (int value = 0; value <= 11; ++value) {
            if (value == 5 || value == dvr::Y41P)
                continue;
            auto const format = static_cast<dvr::PixelFormat>(value);
            // Each format tried here must survive the way to FFmpeg and back. Y41P is left out
            // because its mapping works in one direction only, as the last check shows.
            CHECK_CASE_EQUAL(value, true, dvr::fromFfmpegFormat(dvr::toFfmpegFormat(format)) == format);
        }
        // uyyvyy411 has another byte order than Y41P: it is not taken as Y41P.
        CHECK(!dvr::fromFfmpegFormat(dvr::toFfmpegFormat(dvr::Y41P)).has_value());
    }
}
