// dvrInternalImageBuffer: the pixel data behind dvrImage handles.
#pragma once

#include "image/image.h"

#include <cstdint>
#include <mutex>
#include <optional>

// The planes, line sizes, size, format, time and serial of one picture, with the memory holding them.
// Made only through dvrImage and never written after its first handle is handed out, except for the
// cached half-size picture, which is read and written under m_lock. Any thread.
class dvrInternalImageBuffer {
public:
    // Allocates rows whose line sizes are multiples of alignment (1 or more).
    dvrInternalImageBuffer(dvr::PixelFormat format, unsigned width, unsigned height, std::uint64_t serial,
                           std::optional<dvrTime> time, dvrSharedObject<dvrBufferRecycler> const& recycler,
                           int alignment);
    // Takes over the buffer's memory; see the wrapping constructor of dvrImage.
    dvrInternalImageBuffer(dvrImage::Buffer& buffer, unsigned width, unsigned height, dvr::PixelFormat format,
                           std::uint64_t serial, std::optional<dvrTime> time, int const* linesizes,
                           std::uint8_t* const* planes);
    dvrInternalImageBuffer(dvrInternalImageBuffer const&) = delete;
    dvrInternalImageBuffer& operator=(dvrInternalImageBuffer const&) = delete;

    // The next serial number of the process, from 1 on.
    static std::uint64_t nextSerial();

    std::mutex& lock() const { return m_lock; }
    // Read and written under lock() only.
    dvrImage& halfResCache() const { return m_halfResCache; }
    dvrImage::Buffer const& memory() const { return m_memory; }

    std::uint8_t* planes[4] = {};
    int linesizes[4] = {};
    std::uint64_t serial = 0;
    unsigned width = 0;
    unsigned height = 0;
    dvr::PixelFormat format = dvr::PIXFMT_NONE;
    std::optional<dvrTime> time;

private:
    mutable std::mutex m_lock;
    mutable dvrImage m_halfResCache;
    dvrImage::Buffer m_memory;
};
