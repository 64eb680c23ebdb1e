// Helpers of the picture tests: the picture settings without global settings, and pictures made and
// read byte by byte.
#pragma once

#include "image/image.h"
#include "image/image_settings.h"
#include "image/tests/picture_settings.h"
#include "runtime/service.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace image_test {

// Installs the picture settings of a program without global settings for a test's scope.
struct PictureFixture {
    dvr::Installed<dvr::ImageSettings, image_test::PictureSettings> settings;
};

// The picture's pixels, writable: only for pictures a test has just made.
inline std::uint8_t* writable(dvrImage const& picture, unsigned plane = 0)
{
    return const_cast<std::uint8_t*>(picture.getPlane(plane));
}

// Sets every visible byte of every plane to value(plane, row, byte in row).
inline void fill(dvrImage const& picture, std::function<std::uint8_t(unsigned, unsigned, unsigned)> const& value)
{
    for (unsigned plane = 0; plane < 4 && picture.getPlane(plane) != nullptr; ++plane) {
        int const rowBytes = dvr::getLineSize(picture.getPixelFormat(), static_cast<int>(picture.getWidth()), plane);
        for (int row = 0; row < picture.getPlaneHeight(plane); ++row)
            for (int i = 0; i < rowBytes; ++i)
                writable(picture, plane)[row * picture.getLinesize(plane) + i] =
                    value(plane, static_cast<unsigned>(row), static_cast<unsigned>(i));
    }
}

// The visible bytes of a plane, row after row.
inline std::vector<std::uint8_t> visibleBytes(dvrImage const& picture, unsigned plane)
{
    std::vector<std::uint8_t> bytes;
    int const rowBytes = dvr::getLineSize(picture.getPixelFormat(), static_cast<int>(picture.getWidth()), plane);
    for (int row = 0; row < picture.getPlaneHeight(plane); ++row) {
        std::uint8_t const* start = picture.getPlane(plane) + row * picture.getLinesize(plane);
        bytes.insert(bytes.end(), start, start + rowBytes);
    }
    return bytes;
}

// A width x height RGB32 picture of one colour.
inline dvrImage solidRGB32(unsigned width, unsigned height, std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                           std::uint8_t alpha)
{
    dvrImage picture(width, height, dvr::RGB32, std::nullopt, 1);
    std::uint8_t const bytes[4] = {red, green, blue, alpha};
    fill(picture, [&bytes](unsigned, unsigned, unsigned i) { return bytes[i % 4]; });
    return picture;
}

} // namespace image_test
