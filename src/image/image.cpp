// The picture handle, its pixel data and pooled memory: allocation with aligned rows, wrapping,
// layout queries and deep copies.
#include "image/image.h"

#include "image/internal_image_buffer.h"
#include "runtime/buffer_recycler.h"

extern "C" {
#include <libavutil/imgutils.h>
}

#include <cstring>

// Built before main; lives until the end of the process.
dvrSharedObject<dvrBufferRecycler> const dvrImage::Buffer::s_recycler(new dvrBufferRecycler);

namespace {

// Buffer calls its recycler without testing the handle, so an empty handle has to be replaced
// before a Buffer is built.
dvrSharedObject<dvrBufferRecycler> recyclerOrDefault(dvrSharedObject<dvrBufferRecycler> const& recycler)
{
    return recycler.isValid() ? recycler : dvrImage::Buffer::s_recycler;
}

// Lays out planes of the given line sizes one after the other from offset 0: the size of each plane
// (0 for planes the format lacks). False when libavutil rejects the layout.
bool planeSizes(dvr::PixelFormat format, unsigned height, int const (&linesizes)[4], std::size_t (&sizes)[4])
{
    // libavutil takes the strides as ptrdiff_t here, while the line sizes are kept as int.
    ptrdiff_t const strides[4] = {linesizes[0], linesizes[1], linesizes[2], linesizes[3]};
    return av_image_fill_plane_sizes(sizes, static_cast<AVPixelFormat>(dvr::toFfmpegFormat(format)),
                                     static_cast<int>(height), strides) >= 0;
}

// Points the planes at consecutive blocks from base; from the first plane of size 0 on, planes are
// null with line size 0.
void layOut(std::uint8_t* base, std::size_t const (&sizes)[4], std::uint8_t* (&planes)[4], int (&linesizes)[4])
{
    std::size_t offset = 0;
    // Once set, this stays set, so no plane can follow a missing one, and a null base clears all
    // four. Sizes 400, 100, 100, 0 give offsets 0, 400 and 500 and a null fourth plane.
    bool ended = base == nullptr;
    for (int i = 0; i < 4; ++i) {
        ended = ended || sizes[i] == 0;
        if (ended) {
            planes[i] = nullptr;
            linesizes[i] = 0;
            continue;
        }
        planes[i] = base + offset;
        offset += sizes[i];
    }
}

// Copies the visible bytes of every row of every plane.
void copyPixels(dvrImage const& from, dvrInternalImageBuffer& to)
{
    // Both pictures must have the same format and dimensions, since row length comes from the
    // target and row count from the source. Their line sizes may differ, so rows are copied one by
    // one and padding is left behind.
    int const planes = dvr::getPlaneCount(to.format);
    for (int i = 0; i < planes && i < 4; ++i) {
        unsigned const plane = static_cast<unsigned>(i);
        if (from.getPlane(plane) == nullptr || to.planes[i] == nullptr)
            continue;
        int const rowBytes = dvr::getLineSize(to.format, static_cast<int>(to.width), plane);
        int const rows = from.getPlaneHeight(plane);
        for (int row = 0; row < rows; ++row)
            std::memcpy(to.planes[i] + static_cast<std::ptrdiff_t>(row) * to.linesizes[i],
                        from.getPlane(plane) + static_cast<std::ptrdiff_t>(row) * from.getLinesize(plane),
                        static_cast<std::size_t>(rowBytes));
    }
}

} // namespace

// dvrImage::Buffer

dvrImage::Buffer::Buffer(unsigned size, dvrSharedObject<dvrBufferRecycler> const& recycler) : m_recycler(recycler)
{
    // An empty buffer is marked by m_size 0, which free() tests before it touches the recycler.
    if (size != 0) {
        m_memory = static_cast<unsigned char*>(m_recycler->allocBuffer(size));
        m_size = size;
    }
}

// The source is emptied so that its destructor does not free the same memory again. The recycler
// handle is copied, so the source still has its own.
dvrImage::Buffer::Buffer(Buffer&& other) noexcept
    : m_memory(other.m_memory), m_size(other.m_size), m_recycler(other.m_recycler)
{
    other.m_memory = nullptr;
    other.m_size = 0;
}

dvrImage::Buffer& dvrImage::Buffer::operator=(Buffer&& other) noexcept
{
    // This must come before m_recycler is replaced, because the old memory has to go back to the
    // pool it was taken from.
    free();
    if (this == &other)
        return *this;
    m_memory = other.m_memory;
    m_size = other.m_size;
    m_recycler = other.m_recycler;
    other.m_memory = nullptr;
    other.m_size = 0;
    return *this;
}

dvrImage::Buffer::~Buffer()
{
    free();
}

// Resetting both members makes a second call harmless, so the destructor may follow an explicit
// free().
void dvrImage::Buffer::free()
{
    if (m_size != 0)
        m_recycler->freeBuffer(m_memory, m_size);
    m_memory = nullptr;
    m_size = 0;
}

// dvrInternalImageBuffer

std::uint64_t dvrInternalImageBuffer::nextSerial()
{
    static std::mutex lock;
    static std::uint64_t last = 0;
    std::lock_guard guard(lock);
    // Incremented before it is returned, so the first serial is 1 and 0 remains the answer of an
    // empty picture.
    return ++last;
}

// Allocates a new picture in three steps: find a padded width whose line sizes all fit the
// alignment, size the planes from them, then take one block for all planes. Each early return
// leaves the object without pixel memory, which callers notice through dvrImage::isOk.
dvrInternalImageBuffer::dvrInternalImageBuffer(dvr::PixelFormat format_, unsigned width_, unsigned height_,
                                               std::uint64_t serial_, std::optional<dvrTime> time_,
                                               dvrSharedObject<dvrBufferRecycler> const& recycler, int alignment)
    : serial(serial_), width(width_), height(height_), format(format_), time(time_)
{
    // libavutil takes both dimensions as int.
    if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX)
        return;
    unsigned const a = alignment < 1 ? 1u : static_cast<unsigned>(alignment);
    std::uint64_t paddedWidth = (width + a - 1) / a * a;
    AVPixelFormat const ffmpegFormat = static_cast<AVPixelFormat>(dvr::toFfmpegFormat(format));
    int lines[4] = {};
    // Rounding the width alone is not enough when a plane is narrower than the picture. Width 100
    // with alignment 16 starts at 112; a half-width chroma plane then has lines of 56 bytes, no
    // multiple of 16, so the width grows to 128 and the lines become 128 and 64. Missing planes
    // have line size 0 and pass.
    for (;;) {
        if (paddedWidth > INT32_MAX || av_image_fill_linesizes(lines, ffmpegFormat, static_cast<int>(paddedWidth)) < 0)
            return; // no pixel memory
        bool aligned = true;
        for (int line : lines)
            aligned = aligned && line % static_cast<int>(a) == 0;
        if (aligned)
            break;
        // Adds the lowest set bit, so the width becomes divisible by a higher power of two each
        // round: 112 + 16 = 128.
        paddedWidth += paddedWidth & (~paddedWidth + 1);
    }
    std::size_t sizes[4] = {};
    if (!planeSizes(format, height, lines, sizes))
        return;
    // Summed in 64 bits so that the limit below is tested on the true total, before it is narrowed
    // to the unsigned size of Buffer.
    std::uint64_t const total = std::uint64_t{sizes[0]} + sizes[1] + sizes[2] + sizes[3];
    if (total == 0 || total > UINT32_MAX - 64)
        return;
    m_memory = dvrImage::Buffer(static_cast<unsigned>(total), recyclerOrDefault(recycler));
    // The line sizes must be in place before layOut, which sets those of missing planes to 0.
    std::copy(std::begin(lines), std::end(lines), std::begin(linesizes));
    layOut(m_memory.getBuffer(), sizes, planes, linesizes);
}

// Takes the memory out of the caller's buffer and derives whatever layout was not given. The
// buffer's size is not compared with that layout, so the caller must supply enough memory for it.
dvrInternalImageBuffer::dvrInternalImageBuffer(dvrImage::Buffer& buffer, unsigned width_, unsigned height_,
                                               dvr::PixelFormat format_, std::uint64_t serial_,
                                               std::optional<dvrTime> time_, int const* givenLinesizes,
                                               std::uint8_t* const* givenPlanes)
    : serial(serial_), width(width_), height(height_), format(format_), time(time_), m_memory(std::move(buffer))
{
    // Exactly four entries are read from each given array, so it needs four even for a format with
    // fewer planes.
    if (givenLinesizes != nullptr)
        std::copy(givenLinesizes, givenLinesizes + 4, linesizes);
    else if (width > INT32_MAX ||
             av_image_fill_linesizes(linesizes, static_cast<AVPixelFormat>(dvr::toFfmpegFormat(format)),
                                     static_cast<int>(width)) < 0)
        std::fill(std::begin(linesizes), std::end(linesizes), 0);
    // Given planes are stored as they are and need not lie in m_memory.
    if (givenPlanes != nullptr) {
        std::copy(givenPlanes, givenPlanes + 4, planes);
        return;
    }
    std::size_t sizes[4] = {};
    // With an empty buffer the base is null, so layOut leaves all planes null and the picture is
    // not ok.
    if (height <= INT32_MAX && planeSizes(format, height, linesizes, sizes))
        layOut(m_memory.getBuffer(), sizes, planes, linesizes);
}

// dvrImage

dvrImage::dvrImage() = default;
dvrImage::dvrImage(dvrImage const& other) = default;
dvrImage& dvrImage::operator=(dvrImage const& other) = default;
dvrImage::~dvrImage() = default;

dvrImage::dvrImage(dvrSharedObject<dvrInternalImageBuffer const> const& data)
    : dvrSharedObject<dvrInternalImageBuffer const>(data)
{
}

// Alignment 1 accepts the first line sizes computed, which leaves the rows unpadded.
dvrImage::dvrImage(unsigned width, unsigned height, dvr::PixelFormat format, std::optional<dvrTime> time,
                   dvrSharedObject<dvrBufferRecycler> const& recycler)
    : dvrSharedObject<dvrInternalImageBuffer const>(new dvrInternalImageBuffer(
          format, width, height, dvrInternalImageBuffer::nextSerial(), time, recycler, 1))
{
}

dvrImage::dvrImage(unsigned width, unsigned height, dvr::PixelFormat format, std::optional<dvrTime> time,
                   int alignment)
    : dvrSharedObject<dvrInternalImageBuffer const>(new dvrInternalImageBuffer(
          format, width, height, dvrInternalImageBuffer::nextSerial(), time, Buffer::s_recycler, alignment))
{
}

dvrImage::dvrImage(Buffer& buffer, unsigned width, unsigned height, dvr::PixelFormat format,
                   std::optional<dvrTime> time, int const* linesizes, std::uint8_t* const* planes)
    : dvrSharedObject<dvrInternalImageBuffer const>(new dvrInternalImageBuffer(
          buffer, width, height, format, dvrInternalImageBuffer::nextSerial(), time, linesizes, planes))
{
}

// A valid handle is not enough: the picture may have been built without pixel memory, and then
// plane 0 is null.
bool dvrImage::isOk() const
{
    return isValid() && data()->format != dvr::PIXFMT_NONE && data()->planes[0] != nullptr;
}

// Compares handles, not pixels, so a picture and its deep copy are unequal.
bool dvrImage::operator==(dvrImage const& other) const
{
    return isValid() && handle() == other.handle();
}

math::Size_template<unsigned> dvrImage::getBounds() const
{
    return {getWidth(), getHeight()};
}

unsigned dvrImage::getWidth() const
{
    return isValid() ? data()->width : 0;
}

unsigned dvrImage::getHeight() const
{
    return isValid() ? data()->height : 0;
}

dvr::PixelFormat dvrImage::getPixelFormat() const
{
    return isValid() ? data()->format : dvr::PIXFMT_NONE;
}

std::optional<dvrTime> dvrImage::getTime() const
{
    return isValid() ? data()->time : std::nullopt;
}

std::uint64_t dvrImage::getSerial() const
{
    return isValid() ? data()->serial : 0;
}

std::uint8_t const* dvrImage::getPlane(unsigned i) const
{
    return isValid() && i < 4 ? data()->planes[i] : nullptr;
}

int dvrImage::getLinesize(unsigned i) const
{
    return isValid() && i < 4 ? data()->linesizes[i] : -1;
}

int dvrImage::getPlaneHeight(unsigned i) const
{
    return isValid() ? dvr::getPlaneHeight(data()->format, static_cast<int>(data()->height), i) : 0;
}

// Counts whole rows, padding included.
int dvrImage::getPlaneSize(unsigned i) const
{
    return isValid() ? getLinesize(i) * getPlaneHeight(i) : 0;
}

bool dvrImage::continuousPlanes() const
{
    if (!isValid())
        return true;
    int const count = dvr::getPlaneCount(data()->format);
    // Compares each plane's end with the next plane's start. The end is reckoned with the line
    // size, so padded rows can still count as continuous; removePadding therefore asks hasPadding
    // too.
    for (int i = 0; i + 1 < count && i < 3; ++i) {
        unsigned const plane = static_cast<unsigned>(i);
        if (getPlane(plane) + static_cast<std::ptrdiff_t>(getLinesize(plane)) * getPlaneHeight(plane) !=
            getPlane(plane + 1))
            return false;
    }
    return true;
}

bool dvrImage::hasPadding() const
{
    if (!isValid())
        return false;
    int const count = dvr::getPlaneCount(data()->format);
    for (int i = 0; i < count && i < 4; ++i) {
        unsigned const plane = static_cast<unsigned>(i);
        // Visible bytes per row against the distance between rows; one longer plane is enough.
        if (dvr::getLineSize(data()->format, static_cast<int>(data()->width), plane) < getLinesize(plane))
            return true;
    }
    return false;
}

dvrImage dvrImage::copy() const
{
    if (!isOk())
        return dvrImage();
    // Alignment 1 gives unpadded rows. The capture time is kept, but the serial is new.
    auto* buffer = new dvrInternalImageBuffer(data()->format, data()->width, data()->height,
                                              dvrInternalImageBuffer::nextSerial(), data()->time, Buffer::s_recycler, 1);
    // The pixels are written while only this function knows the buffer; the handle made next
    // exposes it as const.
    copyPixels(*this, *buffer);
    return dvrImage(dvrSharedObject<dvrInternalImageBuffer const>(buffer));
}

dvrImage dvrImage::removePadding() const
{
    // An empty picture counts as continuous and unpadded, so it is returned as it is.
    if (continuousPlanes() && !hasPadding())
        return *this;
    return copy();
}
