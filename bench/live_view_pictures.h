// The live view's pictures as the live benchmarks make them: 16 cameras' 800 x 600 planar 4:2:0
// pictures, the browser's 320 x 240 tile at JPEG quality 50, and the baselines' tile, which
// libjpeg-turbo compresses from its 4:2:0 planes after the general scaling reduced it and its levels
// were stretched to the full range, as the page's path stretches them. Used on one thread at a time
// per object.
#pragma once

#include "cpu_time.h"

#include "image/image.h"
#include "image/range_stretch.h"

#include <turbojpeg.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

namespace bench::live {

constexpr int kCameras = 16;
constexpr unsigned kWidth = 800;
constexpr unsigned kHeight = 600;
constexpr int kTileWidth = 320;
constexpr int kTileHeight = 240;
constexpr int kQuality = 50;

// A new camera-sized picture (rows aligned to 32) taken at `time`: the byte at column x of line y
// of each plane is value(plane, x, y), over the plane's width.
template <typename Value> dvrImage makePicture(std::optional<dvrTime> time, Value const& value)
{
    dvrImage image(kWidth, kHeight, dvr::YUV420P, time, 32);
    for (unsigned plane = 0; plane < 3; ++plane) {
        auto* const bytes = const_cast<std::uint8_t*>(image.getPlane(plane));
        std::size_t const stride = std::size_t(image.getLinesize(plane));
        unsigned const width = plane == 0 ? kWidth : kWidth / 2;
        unsigned const lines = plane == 0 ? kHeight : kHeight / 2;
        for (unsigned y = 0; y < lines; ++y)
            for (unsigned x = 0; x < width; ++x)
                bytes[y * stride + x] = value(plane, x, y);
    }
    return image;
}

// A baseline's tile: a camera's picture reduced to the tile size by the general scaling (with the
// halving the picture caches) and stretched from studio range to full range into planes of its own,
// then compressed by libjpeg-turbo. The planes are reused from one picture to the next.
class FullRangeTile {
public:
    // Scales and stretches the picture; false when it yields no tile.
    bool make(dvrImage const& picture)
    {
        m_tile = picture.transform(kTileWidth, kTileHeight, true, dvr::YUV420P, false, false, false);
        if (!m_tile.isOk())
            return false;
        std::size_t const luma = std::size_t(m_tile.getPlaneSize(0));
        std::size_t const blue = std::size_t(m_tile.getPlaneSize(1));
        m_planes.resize(luma + blue + std::size_t(m_tile.getPlaneSize(2)));
        unsigned char* const into[3] = {m_planes.data(), m_planes.data() + luma, m_planes.data() + luma + blue};
        for (unsigned plane = 0; plane < 3; ++plane) {
            m_strides[plane] = m_tile.getLinesize(plane);
            m_into[plane] = into[plane];
            (plane == 0 ? dvr::RangeStretch::studioLuma() : dvr::RangeStretch::studioChroma())
                .applyToPlane(m_tile.getPlane(plane), m_strides[plane], into[plane], m_strides[plane],
                              plane == 0 ? m_tile.getWidth() : (m_tile.getWidth() + 1) / 2,
                              unsigned(m_tile.getPlaneHeight(plane)));
        }
        return true;
    }

    // Has libjpeg-turbo compress the last tile made from its 4:2:0 planes at kQuality and adds the
    // JPEG's size to bytes; returns the processor time of the compression alone, in ms. A failure is
    // said on stderr and adds no bytes.
    double compress(tjhandle turbo, std::size_t& bytes) const
    {
        unsigned char const* planes[3] = {m_into[0], m_into[1], m_into[2]};
        unsigned char* out = nullptr;
        unsigned long size = 0;
        double const start = threadCpuMs();
        if (tjCompressFromYUVPlanes(turbo, planes, int(m_tile.getWidth()), m_strides, int(m_tile.getHeight()),
                                    TJSAMP_420, &out, &size, kQuality, 0) != 0)
            std::fprintf(stderr, "baseline compression failed: %s\n", tjGetErrorStr2(turbo));
        double const ms = threadCpuMs() - start;
        bytes += size;
        tjFree(out);
        return ms;
    }

private:
    dvrImage m_tile;
    std::vector<std::uint8_t> m_planes; // the tile's planes at full range
    int m_strides[3] = {};
    unsigned char* m_into[3] = {};
};

} // namespace bench::live
