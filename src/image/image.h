// dvrImage: the picture type of the whole system, a shared handle to pixel data that never changes
// once handed out, with its pooled pixel memory (dvrImage::Buffer).
#pragma once

#include "image/pixel_format.h"
#include "runtime/buffer_recycler.h"
#include "runtime/shared_object.h"
#include "tools/geometry.h"
#include "tools/time.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace dvr {
class UString;
}
class dvrInternalImageBuffer;
class dvrMotion;
struct CalcDiffArguments;
class wxString;

// A picture: a cheap handle to pixel data of width x height pixels in one pixel format, with up to
// four planes, their line sizes (bytes from one row to the next), an optional capture time and a
// serial number unique in the process. Copies share the pixel data, which is never written after the
// picture is handed out (only its cached half-size copy is filled in later, under its own lock).
//
// Every operation is const and returns another picture, or this one when nothing has to change; the
// empty picture (isOk false) is the failure value of every operation. An empty picture answers width
// and height 0, format PIXFMT_NONE, no time, null planes, line sizes -1 and serial 0.
//
// Threads: handles may be copied, assigned and read on any thread; a handle that other threads may
// reassign is copied first. Sizes are in pixels, line sizes in bytes.
class dvrImage : private dvrSharedObject<dvrInternalImageBuffer const> {
public:
    // Pixel memory taken from a recycler and given back to it when freed. Movable, not copyable.
    // One owner; any thread.
    class Buffer {
    public:
        Buffer() = default;
        // size bytes (and 32 spare ones) from the recycler, which must be a valid handle; size 0
        // takes nothing. Raises std::bad_alloc when there is no memory.
        Buffer(unsigned size, dvrSharedObject<dvrBufferRecycler> const& recycler);
        Buffer(Buffer&& other) noexcept;
        // Frees its own memory first, then takes the other's; the other is left empty.
        Buffer& operator=(Buffer&& other) noexcept;
        Buffer(Buffer const&) = delete;
        Buffer& operator=(Buffer const&) = delete;
        ~Buffer();

        // Gives the memory back to its recycler; the buffer is empty afterwards.
        void free();

        unsigned char* getBuffer() const { return m_memory; }
        unsigned getSize() const { return m_size; }
        unsigned char& operator[](unsigned i) { return m_memory[i]; }
        unsigned char operator[](unsigned i) const { return m_memory[i]; }
        dvrSharedObject<dvrBufferRecycler> getRecycler() const { return m_recycler; }

        // The process-wide pool of picture memory, used whenever no other recycler is given.
        static dvrSharedObject<dvrBufferRecycler> const s_recycler;

    private:
        unsigned char* m_memory = nullptr;
        unsigned m_size = 0;
        dvrSharedObject<dvrBufferRecycler> m_recycler;
    };

    // Defined where the pixel data's type is complete.
    dvrImage();
    dvrImage(dvrImage const& other);
    dvrImage& operator=(dvrImage const& other);
    ~dvrImage() override;
    explicit dvrImage(dvrSharedObject<dvrInternalImageBuffer const> const& data);
    // A new picture with unpadded rows, its memory from the recycler (s_recycler for an empty
    // handle). The pixels are undefined: the caller fills every byte it shows.
    dvrImage(unsigned width, unsigned height, dvr::PixelFormat format, std::optional<dvrTime> time,
             dvrSharedObject<dvrBufferRecycler> const& recycler);
    // A new picture whose every line size is a multiple of alignment (1 or more), memory from
    // s_recycler. A width or height of 0 gives a picture without pixel memory.
    dvrImage(unsigned width, unsigned height, dvr::PixelFormat format, std::optional<dvrTime> time, int alignment);
    // Takes over the buffer's memory without copying; the caller's buffer is left empty. Without line
    // sizes the rows are unpadded; without planes they follow each other from the memory's start.
    // Given planes may point into memory owned elsewhere (the buffer may then be empty); that memory
    // must outlive the picture.
    dvrImage(Buffer& buffer, unsigned width, unsigned height, dvr::PixelFormat format, std::optional<dvrTime> time,
             int const* linesizes = nullptr, std::uint8_t* const* planes = nullptr);
    // The picture of a PNG file; empty when the file cannot be read or decoded.
    explicit dvrImage(wxString const& fileName);

    // The decoded picture of PNG bytes (RGB32, RGB24 or GRAY8 as the data holds it, other layouts
    // converted to RGB32); empty when they do not decode.
    static dvrImage fromPNG(std::vector<unsigned char> const& bytes);

    bool isOk() const;
    // Same pixel data; two empty pictures are never equal.
    bool operator==(dvrImage const& other) const;
    bool operator!=(dvrImage const& other) const { return !(*this == other); }

    math::Size_template<unsigned> getBounds() const;
    unsigned getWidth() const;
    unsigned getHeight() const;
    dvr::PixelFormat getPixelFormat() const;
    std::optional<dvrTime> getTime() const;
    std::uint64_t getSerial() const;
    // Planes 0 to 3; null for a plane the format lacks.
    std::uint8_t const* getPlane(unsigned i) const;
    int getLinesize(unsigned i) const;
    int getPlaneHeight(unsigned i) const;
    int getPlaneSize(unsigned i) const;
    // True when every plane starts right where the previous one ends.
    bool continuousPlanes() const;
    // True when some plane's rows are longer than its visible bytes.
    bool hasPadding() const;

    // A deep copy with unpadded rows and a new serial.
    dvrImage copy() const;
    // This picture when its planes are continuous and unpadded, otherwise an unpadded deep copy.
    dvrImage removePadding() const;

    // Scaling, conversion and halving (image_transform.cpp).

    // The picture at width x height in format (its own when absent), mirrored as asked. With
    // keepAspect the size shrinks to keep the picture's proportions (an odd height of a subsampled
    // format is raised by 1). With allowPadding a new result has line sizes in multiples of 16, and
    // this picture is returned when it already fits, padded or not. Empty when the scaler cannot be
    // set up. Scaling contexts are kept per thread and reused for pictures of the same geometry.
    dvrImage transform(unsigned width, unsigned height, bool keepAspect, std::optional<dvr::PixelFormat> format,
                       bool flipH, bool flipV, bool allowPadding) const;
    // The size transform gives with keepAspect: width x height shrunk to the picture's proportions
    // (each side truncated), an odd height of a subsampled target format raised by 1. Either side may
    // come out 0 for a box far narrower than the picture.
    math::Size_template<unsigned> fittedSize(unsigned width, unsigned height, dvr::PixelFormat format) const;
    // This picture scaled to width x height (its aspect not kept) in format, a packed RGB or grey
    // format, straight into the caller's rows at target, linesize bytes apart: halved first and
    // scaled as transform does. False, with nothing written, for another format, a zero size or
    // when the scaler cannot be set up.
    bool scaleTo(std::uint8_t* target, int linesize, unsigned width, unsigned height, dvr::PixelFormat format) const;
    // This picture when it already has the format, otherwise converted at the same size.
    dvrImage convert(dvr::PixelFormat format) const;
    // Half width and height by exact 2 x 2 averaging, computed once and cached with the pixel data;
    // it carries this picture's serial. This picture itself when a side is not a multiple of 4.
    dvrImage halfRes() const;
    // Repeated halving: towards the smallest halving still at least width x height (toMaximum false)
    // or the largest that fits within it (true), as far as halving goes.
    dvrImage halveUntil(unsigned width, unsigned height, bool toMaximum) const;
    dvrImage halveUntilMin(unsigned width, unsigned height) const { return halveUntil(width, height, false); }
    dvrImage halveUntilMax(unsigned width, unsigned height) const { return halveUntil(width, height, true); }

    // Editing (image_editing.cpp). Colours given as int are written as their low 8 bits.

    // The rectangle as RGB32; this picture for the whole of it; empty when it reaches outside.
    dvrImage crop(unsigned x, unsigned y, unsigned width, unsigned height) const;
    // The overlay (RGB24 or RGB32, else empty) alpha-blended with its top-left corner at (x, y),
    // clipped at the picture's edges, in this picture's format.
    dvrImage add(unsigned x, unsigned y, dvrImage const& overlay) const;
    // Turned clockwise by 90 degrees, RGB24, stamped with the time of the call.
    dvrImage rotate90() const;
    dvrImage flip(bool horizontally, bool vertically) const;
    // RGB32 with every pixel's alpha set.
    dvrImage addAlpha(int alpha) const;
    // A filled disc, clipped at the edges; RGB32.
    dvrImage drawCircle(unsigned x, unsigned y, int radius, int red, int green, int blue) const;
    // A filled rectangle covering columns x..x+width and rows y..y+height (both ends included),
    // clipped at the edges; RGB32.
    dvrImage drawRectangle(unsigned x, unsigned y, unsigned width, unsigned height, int red, int green,
                           int blue) const;
    // A width x height grid of rows x columns cells, each image scaled into its cell with its aspect
    // kept and centred; cells without a picture stay black. In the given format.
    static dvrImage getMultiplexed(std::vector<dvrImage> const& images, unsigned width, unsigned height,
                                   unsigned rows, unsigned columns, dvr::PixelFormat format,
                                   std::optional<dvrTime> time = std::nullopt);

    // Text (image_text.cpp).

    // The built-in fonts; each names one file in the fonts folder of the installation's resources.
    enum class Font : int {
        AileronBlack = 0,
        AileronBlackItalic = 1,
        AileronBold = 2,
        AileronBoldItalic = 3,
        AileronHeavy = 4,
        AileronHeavyItalic = 5,
        AileronRegular = 6,
        AileronItalic = 7,
        AileronLight = 8,
        AileronLightItalic = 9,
        AileronSemiBold = 10,
        AileronSemiBoldItalic = 11,
        AileronThin = 12,
        AileronThinItalic = 13,
        AileronUltraLight = 14,
        AileronUltraLightItalic = 15,
        RobotoBold = 16,
        SourceCodeProRegular = 17,
    };
    // A copy of this picture, in its own format, with one line of text drawn: font at size pixels,
    // the first character's pen at column x, the baseline at row y, in the colour red, green, blue
    // (0-255) with opacity alpha (0-255), glyph edges blended in linear light. background darkens a
    // box reaching margin pixels beyond the text on every side; monospace advances every character
    // by the width of "M". Glyphs the font lacks are skipped; the text ends before the first glyph
    // that would reach the last column. Empty when y < size + margin, the text is longer than 100
    // UTF-8 bytes, this picture is empty, or the font file is missing or unusable.
    dvrImage addText(unsigned size, unsigned x, unsigned y, dvr::UString const& text, Font font, unsigned red,
                     unsigned green, unsigned blue, unsigned alpha, bool background, unsigned margin,
                     bool monospace) const;

    // Motion (image_compare.cpp).

    // The 64-bit search mask of 8 x 8 zones of a 198-byte packed motion grid: bit z is set when a
    // cell of zone z is set.
    static std::uint64_t getSearchArea(unsigned char const* packed);
    // The motion score of this picture against previous (0 when not above args.tol), with the grid
    // of cell scores in result when given. A missing previous picture scores tol + 1; an empty
    // picture, formats without a comparable byte and pictures sharing their pixels score 0. Pictures
    // of different geometry go to the assertion handler and score 0.
    int compare(dvrImage const& previous, dvrMotion const* mask, dvrMotion* result, CalcDiffArguments& args) const;

private:
    // getMultiplexed for RGB24 and RGB32: each picture scaled in one pass straight into its place
    // in the grid's rows.
    static dvrImage packedGrid(std::vector<dvrImage> const& images, unsigned width, unsigned height, unsigned rows,
                               unsigned columns, dvr::PixelFormat format, std::optional<dvrTime> time);

    dvrInternalImageBuffer const* data() const { return operator->(); }
    dvrSharedObject<dvrInternalImageBuffer const> const& handle() const { return *this; }
};
