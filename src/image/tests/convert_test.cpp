#include "image/convert.h"

#include "testing/case_check.h"
#include "tools/yuv_converter.h"

#include <UnitTest++/UnitTestPP.h>

#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Converts an unpadded width x height image; the target's planes as one block.
Bytes run(Bytes const& source, dvr::PixelFormat from, dvr::PixelFormat to, int width, int height, bool* done = nullptr)
{
    Bytes target(static_cast<std::size_t>(std::max(dvr::getImageSize(to, width, height), 1)), 0xee);
    unsigned char const* fromPlanes[4] = {};
    unsigned char* toPlanes[4] = {};
    dvr::fillPlanePtrs(from, fromPlanes, source.data(), width, height);
    dvr::fillPlanePtrs(to, toPlanes, target.data(), width, height);
    bool const converted = dvr::convert(fromPlanes, from, toPlanes, to, width, height);
    if (done != nullptr)
        *done = converted;
    return target;
}

} // namespace

SUITE(Convert)
{
    TEST(ConvertersGiveTheReferenceBytes)
    {
        InitConvtTbl();
        struct Case {
            char const* name;
            dvr::PixelFormat from, to;
            int width, height;
            Bytes source, expected;
        };
        Case const cases[] = {
            {"yuy2 to uyvy", dvr::YUY2, dvr::UYVY, 2, 1, {10, 20, 30, 40}, {20, 10, 40, 30}},
            {"y41p to uyvy", dvr::Y41P, dvr::UYVY, 8, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
             {0, 1, 2, 3, 0, 5, 2, 7, 4, 8, 6, 9, 4, 10, 6, 11}},
            {"rgb24 red to gray", dvr::RGB24, dvr::GRAY8, 1, 1, {255, 0, 0}, {77}},
            {"rgb24 blue to gray", dvr::RGB24, dvr::GRAY8, 1, 1, {0, 0, 255}, {27}},
            {"rgb24 white to gray", dvr::RGB24, dvr::GRAY8, 1, 1, {255, 255, 255}, {255}},
            {"rgb24 red to uyvy", dvr::RGB24, dvr::UYVY, 2, 1, {255, 0, 0, 255, 0, 0}, {102, 29, 238, 29}},
            {"rgb24 blue to uyvy (wraps)", dvr::RGB24, dvr::UYVY, 2, 1, {0, 0, 255, 0, 0, 255}, {29, 76, 90, 76}},
            {"rgb24 white to uyvy", dvr::RGB24, dvr::UYVY, 2, 1, Bytes(6, 255), {128, 255, 128, 255}},
            {"rgb24 blue to yuv422p", dvr::RGB24, dvr::YUV422P, 2, 1, {0, 0, 255, 0, 0, 255}, {76, 76, 29, 90}},
            {"bgr24 red to yuv422p", dvr::BGR24, dvr::YUV422P, 2, 1, {255, 0, 0, 255, 0, 0}, {76, 76, 29, 90}},
            {"rgb24 white to yuv420p", dvr::RGB24, dvr::YUV420P, 2, 2, Bytes(12, 255), {235, 235, 235, 235, 128, 128}},
            {"rgb24 black to yuv420p", dvr::RGB24, dvr::YUV420P, 2, 2, Bytes(12, 0), {16, 16, 16, 16, 128, 128}},
            {"rgb24 blue to yuv420p (limited)", dvr::RGB24, dvr::YUV420P, 2, 2, {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255},
             {40, 40, 40, 40, 240, 90}},
            {"rgb24 red to yuv420p", dvr::RGB24, dvr::YUV420P, 2, 2, {255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0},
             {81, 81, 81, 81, 102, 238}},
            {"bgr24 to yuv420p", dvr::BGR24, dvr::YUV420P, 2, 2, {255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0},
             {76, 76, 76, 76, 102, 238}},
            {"rgb32 to bgr32", dvr::RGB32, dvr::BGR32, 1, 1, {1, 2, 3, 4}, {3, 2, 1, 0}},
            {"rgb24 to rgb32", dvr::RGB24, dvr::RGB32, 1, 1, {1, 2, 3}, {1, 2, 3, 0}},
            {"bgr32 to rgb24", dvr::BGR32, dvr::RGB24, 1, 1, {1, 2, 3, 4}, {3, 2, 1}},
            {"yuy2 to rgb32", dvr::YUY2, dvr::RGB32, 2, 1, {16, 128, 16, 128}, {0, 0, 0, 255, 0, 0, 0, 255}},
            {"yuv422p to yuv420p", dvr::YUV422P, dvr::YUV420P, 4, 2, {0, 0, 0, 0, 0, 0, 0, 0, 10, 20, 31, 41, 10, 20, 31, 41},
             {0, 0, 0, 0, 0, 0, 0, 0, 20, 30, 20, 30}},
            {"yuv420p to yuv422p", dvr::YUV420P, dvr::YUV422P, 2, 2, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 5, 6, 6}},
            {"uyvy to yuv420p", dvr::UYVY, dvr::YUV420P, 2, 2, {1, 2, 3, 4, 5, 6, 7, 8}, {2, 4, 6, 8, 1, 3}},
            {"yuy2 to gray", dvr::YUY2, dvr::GRAY8, 2, 1, {1, 2, 3, 4}, {1, 3}},
            {"yuv420p to uyvy", dvr::YUV420P, dvr::UYVY, 2, 2, {1, 2, 3, 4, 5, 6}, {5, 1, 6, 2, 5, 3, 6, 4}},
        };
        for (Case const& c : cases) {
            bool done = false;
            Bytes const result = run(c.source, c.from, c.to, c.width, c.height, &done);
            CHECK_CASE(c.name, done);
            CHECK_CASE(c.name, result == c.expected);
        }
    }

    TEST(PairsWithoutAConverterAreRefused)
    {
        struct Case {
            dvr::PixelFormat from, to;
        };
        Case const cases[] = {{dvr::UYVY, dvr::YUY2}, {dvr::RGB24, dvr::RGB24}, {dvr::YUY2, dvr::NV12},
                              {dvr::GRAY8, dvr::RGB24}, {dvr::NV12, dvr::YUV420P},
                              {static_cast<dvr::PixelFormat>(5), dvr::RGB24}, {dvr::RGB24, dvr::PIXFMT_NONE}};
        for (Case const& c : cases) {
            unsigned char source[16] = {};
            unsigned char target[16] = {7, 7};
            unsigned char const* from[4] = {source, source, source, nullptr};
            unsigned char* to[4] = {target, target, target, nullptr};
            CHECK_CASE(c.from * 100 + c.to, !dvr::convert(from, c.from, to, c.to, 2, 2));
            CHECK_CASE_EQUAL(c.from * 100 + c.to, 7, target[0]);
        }
    }
}
