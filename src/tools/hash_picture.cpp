// Hash pictures: the bits of a fingerprint choose coloured circles, rectangles, thick lines and
// triangles drawn over one another.
#include "tools/hash_picture.h"

#include "text/text_extraction.h"
#include "tools/bitmap.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <queue>
#include <vector>

namespace
{

using dvr::Bitmap;
using dvr::BitmapPen;
using dvr::RgbPixel;

constexpr RgbPixel kHashPalette[8] = {
    {244, 67, 54},  {156, 39, 176}, {33, 150, 243}, {0, 188, 212},
    {139, 195, 74}, {205, 220, 57}, {255, 235, 59}, {255, 152, 0},
};
constexpr RgbPixel kHashBackground{239, 236, 228};
constexpr RgbPixel kHashEmptySquare{208, 208, 208};
// The ground of a layer, and the colour blitAndCrop treats as transparent.
constexpr RgbPixel kHashLayerGround{255, 255, 255};

constexpr int kHashPictureSide = 128;
// Shapes are drawn on a larger canvas whose centre is returned, so they may reach past the picture.
constexpr int kHashCanvasSide = 192;
constexpr int kHashCropOffset = 32;
constexpr int kHashEmptySquareSide = 16;
// 20 bytes as two hexadecimal digits each, with 19 ":" between them.
constexpr std::size_t kHashFingerprintLength = 59;

unsigned char* copyHashPictureToMalloc(Bitmap const& image)
{
    std::vector<std::uint8_t> const& bytes = image.bytes();
    // malloc(0) may give null; a real block keeps null meaning "out of memory".
    auto* buffer = static_cast<unsigned char*>(std::malloc(bytes.empty() ? 1 : bytes.size()));
    if (buffer != nullptr && !bytes.empty())
        std::memcpy(buffer, bytes.data(), bytes.size());
    return buffer;
}

// Draws one shape of kind shapeIndex mod 4 on a white layer, reading its colour and coordinates
// from the front of bits.
void drawHashShape(Bitmap& layer, std::deque<bool>& bits, int shapeIndex)
{
    BitmapPen pen(layer);
    RgbPixel const colour = kHashPalette[eatBits(bits, 3)];
    int const n = shapeIndex < 4 ? 5 : 4;
    // A coordinate is a multiple of 6: 0 to 186 for n = 5, 0 to 90 for n = 4.
    auto const coordinate = [&bits, n] { return static_cast<int>(eatBits(bits, n)) * 6; };

    switch (shapeIndex % 4) {
    case 0: {
        int const cx = static_cast<int>(eatBits(bits, 4)) * 10 + 31;
        int const cy = static_cast<int>(eatBits(bits, 4)) * 10 + 31;
        int const radius = static_cast<int>(eatBits(bits, n - 1)) * 5 + 8;
        pen.circle(cx, cy, radius);
        floodFill(layer, cx, cy, colour);
        break;
    }
    case 1: {
        int const x1 = coordinate();
        int const y1 = coordinate();
        int const x2 = coordinate();
        int const y2 = coordinate();
        pen.rectangle(x1, y1, x2, y2);
        // For a flat rectangle this starts on the outline and recolours it.
        floodFill(layer, (x1 + x2) / 2, (y1 + y2) / 2, colour);
        break;
    }
    case 2: {
        int const x1 = coordinate();
        int const y1 = coordinate();
        int const x2 = coordinate();
        int const y2 = coordinate();
        pen.setColour(colour);
        pen.line(x1, y1, x2, y2);
        pen.line(x1, y1 - 1, x2, y2 - 1);
        pen.line(x1, y1 + 1, x2, y2 + 1);
        break;
    }
    default: {
        int const x1 = coordinate();
        int const y1 = coordinate();
        int const x2 = coordinate();
        int const y2 = coordinate();
        int const x3 = coordinate();
        int const y3 = coordinate();
        pen.triangle(x1, y1, x2, y2, x3, y3);
        floodFill(layer, (x1 + x2 + x3) / 3, (y1 + y2 + y3) / 3, colour);
        break;
    }
    }
}

} // namespace

unsigned char* visualizeHash_raw(std::string const& hash, math::Size& size)
{
    size = math::Size(kHashPictureSide, kHashPictureSide);
    if (hash.size() != kHashFingerprintLength)
        return visualizeEmpty_raw(size);

    std::deque<bool> bits;
    for (std::string const& piece : dvr::splitStdString(hash, ':')) {
        unsigned int value = 0;
        if (std::sscanf(piece.c_str(), "%02X", &value) == 1)
            feedBits(bits, static_cast<unsigned char>(value & 0xFF));
    }

    Bitmap canvas(kHashCanvasSide, kHashCanvasSide);
    canvas.fill(kHashBackground);
    for (int shapeIndex = 0; !bits.empty(); ++shapeIndex) {
        Bitmap layer(kHashCanvasSide, kHashCanvasSide);
        layer.fill(kHashLayerGround);
        drawHashShape(layer, bits, shapeIndex);
        blitAndCrop(canvas, layer, math::Size(kHashCanvasSide, kHashCanvasSide),
                    math::Rect(0, 0, kHashCanvasSide, kHashCanvasSide));
    }

    Bitmap result(kHashPictureSide, kHashPictureSide);
    blitAndCrop(result, canvas, math::Size(kHashCanvasSide, kHashCanvasSide),
                math::Rect(kHashCropOffset, kHashCropOffset, kHashPictureSide, kHashPictureSide));
    return copyHashPictureToMalloc(result);
}

unsigned char* visualizeEmpty_raw(math::Size const& size)
{
    Bitmap image(size.GetWidth(), size.GetHeight());
    image.fill(kHashBackground);
    if (image.width() > kHashEmptySquareSide && image.height() > kHashEmptySquareSide)
        image.drawCheckerboard(kHashEmptySquareSide, kHashEmptySquare);
    return copyHashPictureToMalloc(image);
}

void feedBits(std::deque<bool>& bits, unsigned char value)
{
    for (int bit = 7; bit >= 0; --bit)
        bits.push_back(((value >> bit) & 1) != 0);
}

std::uint64_t eatBits(std::deque<bool>& bits, int n)
{
    std::uint64_t result = 0;
    for (int k = 0; k < n && k < 64 && !bits.empty(); ++k) {
        if (bits.front())
            result |= std::uint64_t{1} << k;
        bits.pop_front();
    }
    return result;
}

void blitAndCrop(dvr::Bitmap& dst, dvr::Bitmap const& src, math::Size const& limit, math::Rect const& rect)
{
    long long const left = rect.GetX();
    long long const top = rect.GetY();
    long long const right = std::min(
        {left + rect.GetWidth(), static_cast<long long>(limit.GetWidth()), static_cast<long long>(src.width())});
    long long const bottom = std::min(
        {top + rect.GetHeight(), static_cast<long long>(limit.GetHeight()), static_cast<long long>(src.height())});
    for (long long y = std::max(top, 0LL); y < bottom; ++y) {
        for (long long x = std::max(left, 0LL); x < right; ++x) {
            RgbPixel const colour = src.pixel(static_cast<int>(x), static_cast<int>(y));
            if (colour != kHashLayerGround)
                dst.setPixel(static_cast<int>(x - left), static_cast<int>(y - top), colour);
        }
    }
}

void floodFill(dvr::Bitmap& image, int x, int y, dvr::RgbPixel colour)
{
    if (!image.contains(x, y))
        return;
    RgbPixel const target = image.pixel(x, y);
    // Filling a region with its own colour would never drop a point from the queue.
    if (target == colour)
        return;
    std::queue<math::Point> pending;
    pending.push(math::Point(x, y));
    while (!pending.empty()) {
        math::Point const point = pending.front();
        pending.pop();
        if (!image.contains(point.x, point.y) || image.pixel(point.x, point.y) != target)
            continue;
        image.setPixel(point.x, point.y, colour);
        pending.push(math::Point(point.x + 1, point.y));
        pending.push(math::Point(point.x - 1, point.y));
        pending.push(math::Point(point.x, point.y + 1));
        pending.push(math::Point(point.x, point.y - 1));
    }
}
