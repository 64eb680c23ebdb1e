#include "image/image.h"

#include "picture_fixture.h"
#include "runtime/buffer_recycler.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <cstring>

using image_test::fill;
using image_test::visibleBytes;
using image_test::writable;

SUITE(Image)
{
    TEST(AnEmptyPictureAnswersNothing)
    {
        dvrImage const empty;
        CHECK(!empty.isOk());
        CHECK_EQUAL(0u, empty.getBounds().GetWidth());
        CHECK_EQUAL(0u, empty.getBounds().GetHeight());
        CHECK_EQUAL(dvr::PIXFMT_NONE, empty.getPixelFormat());
        CHECK_EQUAL(0u, empty.getSerial());
        CHECK(!empty.getTime().has_value());
        for (unsigned i = 0; i < 4; ++i) {
            CHECK_CASE_EQUAL(i, -1, empty.getLinesize(i));
            CHECK_CASE_EQUAL(i, 0, empty.getPlaneSize(i));
            CHECK_CASE(i, empty.getPlane(i) == nullptr);
        }
        CHECK(!(empty == dvrImage()));
        CHECK(empty != dvrImage());
        CHECK(!empty.copy().isOk());
    }

    TEST(LineSizesFollowTheAlignment)
    {
        struct Case {
            char const* name;
            unsigned width;
            dvr::PixelFormat format;
            int alignment;
            int lines[3];
        };
        Case const cases[] = {
            {"gray 2 wide, 32", 2, dvr::GRAY8, 32, {32, 0, 0}},
            {"yuv420p 20 wide, 16", 20, dvr::YUV420P, 16, {32, 16, 16}},
            {"yuv420p 20 wide, 1", 20, dvr::YUV420P, 1, {20, 10, 10}},
            {"rgb24 5 wide, 16", 5, dvr::RGB24, 16, {48, 0, 0}},
            {"nv12 6 wide, 32", 6, dvr::NV12, 32, {32, 32, 0}},
        };
        for (Case const& c : cases) {
            dvrImage const picture(c.width, 4, c.format, std::nullopt, c.alignment);
            REQUIRE CHECK_CASE(c.name, picture.isOk());
            for (unsigned i = 0; i < 3; ++i)
                CHECK_CASE_EQUAL(c.name, c.lines[i], picture.getLinesize(i));
            CHECK_CASE(c.name, picture.continuousPlanes());
        }
    }

    TEST(APaddedPictureLosesItsPaddingWithTheSameRows)
    {
        dvrImage const padded(2, 2, dvr::GRAY8, dvrTime(100, 5), 32);
        CHECK_EQUAL(32, padded.getLinesize(0));
        CHECK(padded.hasPadding());
        fill(padded, [](unsigned, unsigned row, unsigned i) { return static_cast<std::uint8_t>(10 * row + i + 1); });

        for (dvrImage const& stripped : {padded.removePadding(), padded.copy()}) {
            CHECK(!stripped.hasPadding());
            CHECK_EQUAL(2, stripped.getLinesize(0));
            CHECK(visibleBytes(padded, 0) == visibleBytes(stripped, 0));
            CHECK(stripped != padded);
            CHECK(stripped.getSerial() != padded.getSerial());
            CHECK(stripped.getTime() == padded.getTime());
        }
        dvrImage const unpadded = padded.copy();
        CHECK(unpadded.removePadding() == unpadded);
    }

    TEST(WrappedPlanesWithGapsAreNotContinuous)
    {
        unsigned const width = 20;
        unsigned const height = 20;
        int const lumaSize = 400;
        int const chromaSize = 100;
        for (int gap : {0, 1, 10}) {
            dvrImage::Buffer buffer(static_cast<unsigned>(lumaSize + 2 * chromaSize + 2 * gap), dvrImage::Buffer::s_recycler);
            for (unsigned i = 0; i < buffer.getSize(); ++i)
                buffer[i] = static_cast<unsigned char>(i * 7);
            std::uint8_t* planes[4] = {buffer.getBuffer(), buffer.getBuffer() + lumaSize + gap,
                                       buffer.getBuffer() + lumaSize + chromaSize + 2 * gap, nullptr};
            int const linesizes[4] = {20, 10, 10, 0};
            dvrImage const wrapped(buffer, width, height, dvr::YUV420P, std::nullopt, linesizes, planes);
            CHECK_CASE(gap, buffer.getBuffer() == nullptr);
            CHECK_CASE_EQUAL(gap, gap == 0, wrapped.continuousPlanes());
            CHECK_CASE(gap, !wrapped.hasPadding());

            dvrImage const stripped = wrapped.removePadding();
            CHECK_CASE_EQUAL(gap, gap == 0, stripped == wrapped);
            CHECK_CASE(gap, stripped.continuousPlanes());
            for (unsigned plane = 0; plane < 3; ++plane) {
                CHECK_CASE_EQUAL(gap, wrapped.getPlaneSize(plane), stripped.getPlaneSize(plane));
                CHECK_CASE(gap, visibleBytes(wrapped, plane) == visibleBytes(stripped, plane));
            }
        }
    }

    TEST(WrappingWithoutLayoutLaysPlanesFromTheStart)
    {
        dvrImage::Buffer buffer(96, dvrImage::Buffer::s_recycler);
        std::uint8_t* const memory = buffer.getBuffer();
        dvrImage const wrapped(buffer, 8, 8, dvr::YUV420P, std::nullopt);
        CHECK(wrapped.getPlane(0) == memory);
        CHECK(wrapped.getPlane(1) == memory + 64);
        CHECK(wrapped.getPlane(2) == memory + 80);
        CHECK_EQUAL(4, wrapped.getLinesize(1));
    }

    TEST(HandlesShareOnePictureAndSerialsAreUnique)
    {
        dvrImage const picture(4, 4, dvr::RGB24, std::nullopt, 1);
        dvrImage const second = picture;
        CHECK(second == picture);
        CHECK_EQUAL(picture.getSerial(), second.getSerial());
        dvrImage const other(4, 4, dvr::RGB24, std::nullopt, 1);
        CHECK(other != picture);
        CHECK(other.getSerial() > picture.getSerial());
    }

    TEST(ASideOfZeroGivesNoPixelMemory)
    {
        for (auto const& [width, height] : {std::pair{0u, 4u}, std::pair{4u, 0u}}) {
            dvrImage const picture(width, height, dvr::RGB24, std::nullopt, 16);
            CHECK(!picture.isOk());
            CHECK(picture.getPlane(0) == nullptr);
        }
    }

    TEST(PixelMemoryGoesBackToItsRecycler)
    {
        dvrSharedObject<dvrBufferRecycler> const recycler(new dvrBufferRecycler);
        {
            dvrImage const picture(16, 16, dvr::RGB32, std::nullopt, recycler);
            CHECK_EQUAL(0u, recycler->getFreeBufCount());
        }
        CHECK_EQUAL(1u, recycler->getFreeBufCount());

        dvrImage::Buffer first(64, recycler);
        dvrImage::Buffer second(std::move(first));
        CHECK(first.getBuffer() == nullptr);
        CHECK_EQUAL(0u, first.getSize());
        CHECK_EQUAL(64u, second.getSize());
        dvrImage::Buffer third(32, recycler);
        third = std::move(second);
        CHECK_EQUAL(64u, third.getSize());
        CHECK_EQUAL(2u, recycler->getFreeBufCount()); // the 32-byte block went back
    }
}
