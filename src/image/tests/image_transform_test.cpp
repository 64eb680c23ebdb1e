/*
 * Checks the halving of raw buffers and pictures, then flips, scaling and format conversion. Most
 * pictures come from patterned(), whose bytes follow from plane, row and column, so a test can
 * work out an expected byte from the source picture instead of storing reference images. The raw
 * buffer tests call the halving functions directly; those that work on pictures run inside
 * PictureFixture, which installs the picture settings for the length of one test. Comparing a
 * result with its source by == is how the tests tell that an operation handed back the picture it
 * was given.
 */
#include "image/halve_buf.h"
#include "image/image.h"
#include "image/image_scaler.h"

#include "picture_fixture.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <random>
#include <thread>

using image_test::fill;
using image_test::PictureFixture;
using image_test::visibleBytes;

namespace {

// The factors differ for plane, row and byte, so a mixed-up plane, row or column shows as a wrong
// value. The (row * i) % 7 term keeps the pattern from being a plain slope, on which samples taken
// from the wrong places could still average to the right result. Plane 0, row 1, byte 1 gives 13 +
// 29 + 1 = 43.
std::uint8_t pattern(unsigned plane, unsigned row, unsigned i)
{
    return static_cast<std::uint8_t>((plane * 71 + row * 13 + i * 29 + (row * i) % 7) & 0xff);
}

// The fixed time lets tests check that it is carried over to a result. With the default alignment
// of 1 the rows need no padding; tests that care about line sizes pass 16 or 32.
dvrImage patterned(unsigned width, unsigned height, dvr::PixelFormat format, int alignment = 1)
{
    dvrImage picture(width, height, format, dvrTime(1000, 250), alignment);
    fill(picture, pattern);
    return picture;
}

} // namespace

SUITE(Halving)
{
    TEST(TheVariantsGiveIdenticalBytes)
    {
        // The fixed seed gives the same bytes on each run, so a failing index can be reproduced.
        std::mt19937 random(12);
        alignas(16) unsigned char source[32 * 32];
        for (unsigned char& byte : source)
            byte = static_cast<unsigned char>(random());
        // Blocks from the edge cases: 1,1,1,2 -> 1; 1,2,2,2 -> 2; 255 x 4 -> 255.
        unsigned char const blocks[3][4] = {{1, 1, 1, 2}, {1, 2, 2, 2}, {255, 255, 255, 255}};
        // Each block lands in columns 2b and 2b + 1 of rows 0 and 1 and so becomes output byte b.
        // The first block tells one rounded mean from two rounded averages in a row: (1 + 1 + 1 +
        // 2 + 2) >> 2 is 1, while averaging pairs upwards gives 1 and 2, then 2. The second
        // catches a mean cut off without rounding: 7 >> 2 is 1, not 2.
        for (unsigned b = 0; b < 3; ++b) {
            source[2 * b] = blocks[b][0];
            source[2 * b + 1] = blocks[b][1];
            source[32 + 2 * b] = blocks[b][2];
            source[32 + 2 * b + 1] = blocks[b][3];
        }
        alignas(16) unsigned char bytes[256];
        alignas(16) unsigned char words[256];
        alignas(16) unsigned char vectors[256];
        // The three variants read one 32 x 32 source with lines of 32 bytes and write 16 x 16
        // bytes with lines of 16, which fills the 256 bytes of each target exactly.
        halveBuf_byte(source, bytes, 32, 32, 32, 16, 1, 1);
        halveBuf_word(source, words, 32, 32, 32, 16);
        halveBuf_SSE2(source, vectors, 32, 32, 32, 16);
        // The AVX2 form where the processor has it; also on the same bytes as 16 rows of 64 with a
        // width of 62, a whole block of 32 and a rest of 30, against the byte form.
        bool const avx2 = __builtin_cpu_supports("avx2");
        // The zeroes matter for the 62 wide case: 31 bytes are written to each output line of 32,
        // and the last one must be equal in both buffers for the comparison of all 256 bytes to
        // hold.
        alignas(16) unsigned char wide[256] = {};
        alignas(16) unsigned char wideRest[256] = {};
        alignas(16) unsigned char byteRest[256] = {};
        if (avx2) {
            halveBuf_AVX2(source, wide, 32, 32, 32, 16);
            halveBuf_AVX2(source, wideRest, 62, 16, 64, 32);
            halveBuf_byte(source, byteRest, 62, 16, 64, 32, 1, 1);
        }
        // Output byte i is column x of row y and covers a 2 x 2 block of the source. For i = 17, x
        // and y are both 1 and the block is bytes 66, 67, 98 and 99.
        for (unsigned i = 0; i < 256; ++i) {
            unsigned const x = i % 16;
            unsigned const y = i / 16;
            unsigned const mean = (source[2 * y * 32 + 2 * x] + source[2 * y * 32 + 2 * x + 1] +
                                   source[(2 * y + 1) * 32 + 2 * x] + source[(2 * y + 1) * 32 + 2 * x + 1] + 2) >>
                                  2;
            CHECK_CASE_EQUAL(i, mean, bytes[i]);
            CHECK_CASE_EQUAL(i, mean, words[i]);
            CHECK_CASE_EQUAL(i, mean, vectors[i]);
            // The 62 wide result has lines of 32, so x, y and mean do not describe its bytes; it
            // is held against the byte form instead.
            if (avx2) {
                CHECK_CASE_EQUAL(i, mean, wide[i]);
                CHECK_CASE_EQUAL(i, unsigned(byteRest[i]), unsigned(wideRest[i]));
            }
        }
        // These literals do not depend on the formula in the loop, so a mistake made both there
        // and in the variants would still show.
        CHECK_EQUAL(1, bytes[0]);
        CHECK_EQUAL(2, bytes[1]);
        CHECK_EQUAL(255, bytes[2]);
    }

    TEST(OneComponentOfWidePixelsLeavesTheOthers)
    {
        // YUY2-like: U (byte 1 of every 4) halved alone.
        unsigned char source[2][8] = {{0, 10, 0, 0, 0, 20, 0, 0}, {0, 30, 0, 0, 0, 41, 0, 0}};
        // The 7s are markers: a byte that still holds 7 was not written. Only byte 1 may change,
        // to (101 + 2) >> 2 = 25.
        unsigned char target[4] = {7, 7, 7, 7};
        halveBuf(&source[0][0], target, 2, 2, 8, 4, 4, 1);
        CHECK_EQUAL(7, target[0]);
        CHECK_EQUAL((10 + 20 + 30 + 41 + 2) >> 2, target[1]);
        CHECK_EQUAL(7, target[2]);
    }

    TEST_FIXTURE(PictureFixture, HalfResAveragesEveryPlaneAndIsCached)
    {
        dvrImage const picture = patterned(640, 480, dvr::YUV420P, 32);
        dvrImage const half = picture.halfRes();
        CHECK_EQUAL(320u, half.getWidth());
        CHECK_EQUAL(240u, half.getHeight());
        CHECK_EQUAL(dvr::YUV420P, half.getPixelFormat());
        // A half counts as the same picture at another size, so it keeps serial and time. A scaled
        // picture from transform() keeps the time but gets another serial.
        CHECK_EQUAL(picture.getSerial(), half.getSerial());
        CHECK(half.getTime() == picture.getTime());
        for (unsigned plane = 0; plane < 3; ++plane) {
            std::uint8_t const* s = picture.getPlane(plane);
            int const l = picture.getLinesize(plane);
            // The first output byte of each plane is the rounded mean of that plane's top left 2 x
            // 2 block, which holds for chroma as well as luma.
            CHECK_CASE_EQUAL(plane, (s[0] + s[1] + s[l] + s[l + 1] + 2) >> 2, half.getPlane(plane)[0]);
            CHECK_CASE_EQUAL(plane, 0, half.getLinesize(plane) % 16);
        }
        CHECK(picture.halfRes() == half);
    }

    TEST_FIXTURE(PictureFixture, EveryFormatHalvesLikeItsPlanes)
    {
        struct Case {
            dvr::PixelFormat format;
            unsigned plane;
            int byteInRow; // a byte of the first output row
            int fromByte;  // its first source byte in rows 0 and 1; the second is step bytes on
            int step;
        };
        // The step is the distance between two samples of the same component. In YUY2 luma repeats
        // every 2 bytes but U and V every 4, so {YUY2, 0, 1, 1, 4} averages bytes 1 and 5 of rows
        // 0 and 1. With the pattern that is (29 + 145 + 43 + 163 + 2) >> 2 = 95.
        Case const cases[] = {
            {dvr::YUY2, 0, 0, 0, 2},  {dvr::YUY2, 0, 1, 1, 4},  {dvr::YUY2, 0, 3, 3, 4},
            {dvr::UYVY, 0, 1, 1, 2},  {dvr::UYVY, 0, 0, 0, 4},  {dvr::RGB24, 0, 2, 2, 3},
            {dvr::BGR32, 0, 3, 3, 4}, {dvr::YUV422P, 1, 0, 0, 1}, {dvr::NV12, 1, 1, 1, 2},
        };
        for (Case const& c : cases) {
            dvrImage const picture = patterned(16, 8, c.format, 16);
            dvrImage const half = picture.halfRes();
            char const* name = dvr::getPixelFormatStr(c.format);
            // REQUIRE ends the test when there is no half, because the lines below read its
            // planes.
            REQUIRE CHECK_CASE(name, half.isOk());
            CHECK_CASE_EQUAL(name, 8u, half.getWidth());
            std::uint8_t const* s = picture.getPlane(c.plane);
            int const l = picture.getLinesize(c.plane);
            int const a = c.fromByte;
            int const expected = (s[a] + s[a + c.step] + s[l + a] + s[l + a + c.step] + 2) >> 2;
            CHECK_CASE_EQUAL(name, expected, half.getPlane(c.plane)[c.byteInRow]);
        }
    }

    TEST_FIXTURE(PictureFixture, SizesNotMultiplesOfFourAreNotHalved)
    {
        // The width of 100 divides by four but the height of 75 does not, and one such side is
        // enough to get the source picture back.
        dvrImage const picture = patterned(100, 75, dvr::YUV420P);
        CHECK(picture.halfRes() == picture);
        CHECK(picture.halveUntilMin(10, 10) == picture);
    }

    TEST_FIXTURE(PictureFixture, HalvingStopsWhereTheSizeAllows)
    {
        // 1280 x 960 goes through 640 x 480 to 320 x 240, where both limits are met.
        CHECK_EQUAL(320u, patterned(1280, 960, dvr::YUV420P).halveUntilMax(320, 240).getWidth());
        dvrImage const full = patterned(1920, 1080, dvr::YUV420P);
        // 1920 x 1080 becomes 960 x 540, then 480 x 270. That is still above 320 x 240, but 270 is
        // not a multiple of four, so halving ends there: the maximum is a goal, not a guarantee.
        dvrImage const max = full.halveUntilMax(320, 240);
        CHECK_EQUAL(480u, max.getWidth());
        CHECK_EQUAL(270u, max.getHeight());
        // Another halving would give 240 x 135, below the minimum of 400 x 200. In the last check
        // the very first halving, to 960 x 540, would already fall below 1000 x 600, so the
        // picture comes back unchanged.
        dvrImage const min = full.halveUntilMin(400, 200);
        CHECK_EQUAL(480u, min.getWidth());
        CHECK(full.halveUntilMin(1000, 600) == full);
    }

    TEST_FIXTURE(PictureFixture, GreyPicturesHalveThroughTheScaler)
    {
        dvrImage const picture = patterned(64, 32, dvr::GRAY8);
        dvrImage const half = picture.halfRes();
        CHECK_EQUAL(32u, half.getWidth());
        CHECK_EQUAL(dvr::GRAY8, half.getPixelFormat());
        // Grey halves keep the serial too, as the halves of the other formats do.
        CHECK_EQUAL(picture.getSerial(), half.getSerial());
    }

    TEST_FIXTURE(PictureFixture, ThreadsAskingForOneHalfGetOnePicture)
    {
        dvrImage const picture = patterned(64, 64, dvr::RGB24);
        dvrImage halves[4];
        std::vector<std::thread> threads;
        // The threads share one source picture and ask for its half at the same time, but each
        // assigns to its own element of halves, so the test itself adds no race.
        for (dvrImage& half : halves)
            threads.emplace_back([&picture, &half] { half = picture.halfRes(); });
        // The joins must come before the comparison: they make the threads' writes visible here,
        // and a std::thread destroyed while still joinable ends the program.
        for (std::thread& thread : threads)
            thread.join();
        for (dvrImage const& half : halves)
            CHECK(half == halves[0]);
    }
}

SUITE(Transform)
{
    TEST_FIXTURE(PictureFixture, KeepingTheAspectEvensSubsampledHeights)
    {
        dvrImage const yuv = patterned(1282, 962, dvr::YUV420P);
        // Halving 1282 x 962 gives 641 x 481. YUV420P shares chroma between two rows, so the
        // height becomes the even 482 while the width stays odd; RGB24 below has no such limit and
        // keeps 481.
        dvrImage const small = yuv.transform(641, 481, true, std::nullopt, false, false, true);
        CHECK_EQUAL(641u, small.getWidth());
        CHECK_EQUAL(482u, small.getHeight());
        CHECK_EQUAL(0, small.getLinesize(0) % 16);

        dvrImage const rgb = patterned(1282, 962, dvr::RGB24);
        dvrImage const smallRgb = rgb.transform(641, 481, true, std::nullopt, false, false, false);
        CHECK_EQUAL(641u, smallRgb.getWidth());
        CHECK_EQUAL(481u, smallRgb.getHeight());
        CHECK(!smallRgb.hasPadding());
        CHECK(smallRgb.getTime() == rgb.getTime());
        CHECK(smallRgb.getSerial() != rgb.getSerial());
    }

    TEST_FIXTURE(PictureFixture, NothingToChangeGivesTheSamePicture)
    {
        // Rows of 20 luma bytes do not fill a multiple of 16, so this picture has padding. That
        // alone decides between the two calls: with padding allowed nothing needs doing, without
        // it a new picture with the same visible bytes is made.
        dvrImage const padded = patterned(20, 20, dvr::YUV420P, 16);
        CHECK(padded.transform(20, 20, false, dvr::YUV420P, false, false, true) == padded);
        dvrImage const unpadded = padded.transform(20, 20, false, dvr::YUV420P, false, false, false);
        CHECK(unpadded != padded);
        CHECK(!unpadded.hasPadding());
        CHECK(visibleBytes(unpadded, 1) == visibleBytes(padded, 1));
        CHECK(padded.convert(dvr::YUV420P) == padded);
        // An empty picture converts to another empty one instead of failing.
        CHECK(!dvrImage().convert(dvr::RGB24).isOk());
    }

    TEST_FIXTURE(PictureFixture, FlipsMirrorThePixels)
    {
        dvrImage const picture = patterned(8, 4, dvr::RGB32);
        dvrImage const both = picture.flip(true, true);
        REQUIRE CHECK(both.isOk());
        CHECK_EQUAL(dvr::RGB32, both.getPixelFormat());
        // Flipped both ways, the last pixel of the last row (row 3, pixel 7) comes first. Its four
        // bytes must keep their order: pixels are mirrored, not bytes.
        for (unsigned b = 0; b < 4; ++b)
            CHECK_CASE_EQUAL(b, picture.getPlane(0)[3 * picture.getLinesize(0) + 7 * 4 + b], both.getPlane(0)[b]);
        CHECK(picture.flip(false, false) == picture);

        dvrImage const rgb = patterned(8, 4, dvr::RGB24);
        dvrImage const mirrored = rgb.flip(true, false);
        for (unsigned b = 0; b < 3; ++b)
            CHECK_CASE_EQUAL(b, rgb.getPlane(0)[7 * 3 + b], mirrored.getPlane(0)[b]);

        // Scaling and flipping in one call must still return the requested format and size.
        dvrImage const yuv = patterned(16, 8, dvr::YUV420P).transform(8, 4, false, dvr::YUV420P, true, false, true);
        CHECK_EQUAL(dvr::YUV420P, yuv.getPixelFormat());
        CHECK_EQUAL(8u, yuv.getWidth());
    }

    TEST_FIXTURE(PictureFixture, ConversionKeepsTheColours)
    {
        // One flat colour loses nothing to chroma subsampling, so only the rounding of the two
        // conversions remains, and the bounds of 240 and 15 leave room for it.
        dvrImage const red = image_test::solidRGB32(16, 16, 255, 0, 0, 255);
        dvrImage const yuv = red.convert(dvr::YUV420P);
        dvrImage const back = yuv.convert(dvr::RGB24);
        REQUIRE CHECK(back.isOk());
        CHECK(back.getPlane(0)[0] > 240);
        CHECK(back.getPlane(0)[1] < 15);
        CHECK(back.getPlane(0)[2] < 15);
    }

    TEST_FIXTURE(PictureFixture, Y41PIsRearrangedBeforeScaling)
    {
        // Luma 200 and chroma 128 in Y41P's own byte order, and the same picture in UYVY: read as
        // libswscale's 4:1:1 order, chroma bytes would show up as luma.
        dvrImage const picture(16, 2, dvr::Y41P, std::nullopt, 1);
        fill(picture, [](unsigned, unsigned, unsigned i) {
            // Y41P stores 8 pixels in 12 bytes: 4 chroma bytes at the even places 0 to 6, and 8
            // luma bytes. The 16 pixels of a row are two such groups, so byte 14 is place 2 of the
            // second group and chroma.
            unsigned const inGroup = i % 12;
            bool const chroma = inGroup == 0 || inGroup == 2 || inGroup == 4 || inGroup == 6;
            return static_cast<std::uint8_t>(chroma ? 128 : 200);
        });
        dvrImage const uyvy(16, 2, dvr::UYVY, std::nullopt, 1);
        fill(uyvy, [](unsigned, unsigned, unsigned i) { return static_cast<std::uint8_t>(i % 2 == 0 ? 128 : 200); });
        dvrImage const grey = picture.convert(dvr::GRAY8);
        REQUIRE CHECK(grey.isOk());
        // Comparing with the converted UYVY picture, not with a number, keeps the test independent
        // of how the conversion maps luma 200 to grey.
        CHECK(visibleBytes(uyvy.convert(dvr::GRAY8), 0) == visibleBytes(grey, 0));
        // Y41P works only as a source here; converting to it gives an empty picture.
        CHECK(!grey.convert(dvr::Y41P).isOk());
    }
}

SUITE(ImageScaler)
{
    TEST_FIXTURE(PictureFixture, KeepsItsContextForEqualParameters)
    {
        dvrImageScaler scaler;
        // A scaler without parameters returns an empty picture, so set() has to come before
        // scale().
        CHECK(!scaler.scale(patterned(64, 48, dvr::YUV420P)).isOk());
        // The 33 x 33 request is a box to fit: the target becomes 32 x 24, which has the 4:3 shape
        // of the 64 x 48 source.
        scaler.set(64, 48, dvr::YUV420P, 33, 33, dvr::RGB24, true);
        CHECK_EQUAL(32u, scaler.getTargetWidth());
        CHECK_EQUAL(24u, scaler.getTargetHeight());
        dvrImage const first = scaler.scale(patterned(64, 48, dvr::YUV420P));
        scaler.set(64, 48, dvr::YUV420P, 33, 33, dvr::RGB24, true);
        dvrImage const second = scaler.scale(patterned(64, 48, dvr::YUV420P));
        CHECK_EQUAL(32u, second.getWidth());
        CHECK(visibleBytes(first, 0) == visibleBytes(second, 0));

        // A picture that already has the target's size and format is handed back as it is,
        // although it does not match the source size given to set().
        dvrImage const done = patterned(32, 24, dvr::RGB24);
        CHECK(scaler.scale(done) == done);
        // A picture of another size is not read with the context's layout.
        CHECK(!scaler.scale(patterned(128, 96, dvr::YUV420P)).isOk());
    }
}
