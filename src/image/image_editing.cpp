// Editing and composition of pictures: crops, pasting with alpha, turning, mirroring, drawing, alpha
// channels and grids of pictures. All work on packed RGB copies and never change their source.
#include "image/image.h"

#include <algorithm>
#include <cstring>

namespace {

// Builds new pictures from existing ones by cropping, pasting, turning, mirroring, drawing and
// tiling. Most operations convert the source to packed RGB, write into a fresh or private buffer
// through pixelAt, and return that buffer or a converted form of it. drawableCopy guards the
// source for the operations that paint over a picture. An empty picture comes back when the input
// or an allocation fails. Grids take one of two paths: RGB24 and RGB32 are scaled straight into
// place by packedGrid, while other formats are composed in RGB32 and converted at the end.
std::uint8_t* pixels(dvrImage const& picture)
{
    // Only for pictures this file has just made and not yet handed out.
    return const_cast<std::uint8_t*>(picture.getPlane(0));
}

// A private RGB32 copy of the picture that may be drawn on.
dvrImage drawableCopy(dvrImage const& picture)
{
    dvrImage const rgba = picture.convert(dvr::RGB32);
    // When convert hands back the same picture, drawing on it would change the source, so a real
    // copy is taken. Otherwise the conversion has already made a separate buffer.
    return rgba == picture ? rgba.copy() : rgba;
}

// Rows are reached through the line size, which may exceed width * bytes because of padding. The
// products are widened first so that large pictures do not overflow 32 bits.
std::uint8_t* pixelAt(dvrImage const& picture, unsigned column, unsigned row, unsigned bytes)
{
    return pixels(picture) + static_cast<std::ptrdiff_t>(row) * picture.getLinesize(0) +
           static_cast<std::ptrdiff_t>(column) * bytes;
}

} // namespace

// A partial crop is RGB32 whatever the source format, while a crop of the whole area returns the
// picture itself in its own format.
dvrImage dvrImage::crop(unsigned x, unsigned y, unsigned width, unsigned height) const
{
    // The sums are 64-bit because x = 4294967295 with width 1 would wrap to 0 in 32 bits and pass
    // the test.
    if (!isOk() || std::uint64_t{x} + width > getWidth() || std::uint64_t{y} + height > getHeight())
        return dvrImage();
    if (x == 0 && y == 0 && width == getWidth() && height == getHeight())
        return *this;
    dvrImage const rgba = convert(dvr::RGB32);
    dvrImage result(width, height, dvr::RGB32, getTime(), dvrSharedObject<dvrBufferRecycler>());
    if (!rgba.isOk() || !result.isOk())
        return dvrImage();
    // Copied row by row, as the two pictures may have different line sizes.
    for (unsigned row = 0; row < height; ++row)
        std::memcpy(pixelAt(result, 0, row, 4), rgba.getPlane(0) + static_cast<std::ptrdiff_t>(y + row) * rgba.getLinesize(0) + std::ptrdiff_t{x} * 4,
                    std::size_t{width} * 4);
    return result;
}

// Pastes a packed RGB overlay with its corner at x, y and cuts off what sticks out to the right or
// below. The result has the format of this picture, not of the overlay.
dvrImage dvrImage::add(unsigned x, unsigned y, dvrImage const& overlay) const
{
    if (!isOk() || !overlay.isOk())
        return dvrImage();
    dvr::PixelFormat const overlayFormat = overlay.getPixelFormat();
    if (overlayFormat != dvr::RGB24 && overlayFormat != dvr::RGB32)
        return dvrImage();
    dvrImage const base = drawableCopy(*this);
    if (!base.isOk())
        return dvrImage();
    unsigned const baseWidth = base.getWidth();
    unsigned const baseHeight = base.getHeight();
    // A corner beyond the picture pastes nothing. A corner exactly on the edge passes this test,
    // but its loops are then empty.
    if (x > baseWidth || y > baseHeight)
        return base.convert(getPixelFormat());
    unsigned const bytes = overlayFormat == dvr::RGB32 ? 4 : 3;
    std::uint64_t const right = std::uint64_t{x} + overlay.getWidth();
    std::uint64_t const bottom = std::uint64_t{y} + overlay.getHeight();
    // Past-the-end column and row of the pasted area.
    unsigned const endColumn = right >= baseWidth ? baseWidth : static_cast<unsigned>(right);
    unsigned const endRow = bottom < baseHeight ? static_cast<unsigned>(bottom) : baseHeight;
    for (unsigned row = y; row < endRow; ++row) {
        for (unsigned column = x; column < endColumn; ++column) {
            std::uint8_t const* over = overlay.getPlane(0) +
                                       static_cast<std::ptrdiff_t>(row - y) * overlay.getLinesize(0) +
                                       static_cast<std::ptrdiff_t>(column - x) * bytes;
            std::uint8_t* target = pixelAt(base, column, row, 4);
            // An RGB24 overlay counts as opaque and leaves the target's alpha byte alone, because
            // just three bytes are written. With RGB32 the alpha byte is blended like a colour:
            // colour 200 at alpha 128 over 100 gives (25600 + 12700) / 255 = 150.
            unsigned const alpha = bytes == 4 ? over[3] : 255;
            for (unsigned b = 0; b < bytes; ++b)
                target[b] = alpha == 255 ? over[b]
                                         : static_cast<std::uint8_t>((over[b] * alpha + target[b] * (255 - alpha)) / 255);
        }
    }
    return base.convert(getPixelFormat());
}

// Turns clockwise: source row i becomes column height - 1 - i, and source column j becomes row j.
// In a picture 4 wide and 3 high, the top left pixel lands in column 2 of row 0, the new top right
// corner.
dvrImage dvrImage::rotate90() const
{
    if (!isOk())
        return dvrImage();
    // The padding must go because the loop below finds source pixels by i * width + j, without a
    // line size.
    dvrImage const rgb = convert(dvr::RGB24).removePadding();
    if (!rgb.isOk())
        return dvrImage();
    unsigned const width = rgb.getWidth();
    unsigned const height = rgb.getHeight();
    // Width and height change places, and the result carries the current time, not the source's.
    dvrImage result(height, width, dvr::RGB24, dvrTime::now(), dvrSharedObject<dvrBufferRecycler>());
    if (!result.isOk())
        return dvrImage();
    for (unsigned i = 0; i < height; ++i)
        for (unsigned j = 0; j < width; ++j)
            std::memcpy(pixelAt(result, height - 1 - i, j, 3), rgb.getPlane(0) + (std::size_t{i} * width + j) * 3, 3);
    return result;
}

dvrImage dvrImage::flip(bool horizontally, bool vertically) const
{
    if (!horizontally && !vertically)
        return *this;
    // Passing the picture's own size and format leaves mirroring as the only change asked of
    // transform.
    return transform(getWidth(), getHeight(), false, getPixelFormat(), horizontally, vertically, true);
}

// Gives all pixels the same alpha in an RGB32 copy. Going through RGB24 first discards any alpha
// the source had.
dvrImage dvrImage::addAlpha(int alpha) const
{
    if (!isOk())
        return dvrImage();
    dvrImage const rgb = convert(dvr::RGB24);
    dvrImage result(getWidth(), getHeight(), dvr::RGB32, getTime(), dvrSharedObject<dvrBufferRecycler>());
    if (!rgb.isOk() || !result.isOk())
        return dvrImage();
    for (unsigned row = 0; row < getHeight(); ++row) {
        std::uint8_t const* from = rgb.getPlane(0) + static_cast<std::ptrdiff_t>(row) * rgb.getLinesize(0);
        std::uint8_t* to = pixelAt(result, 0, row, 4);
        for (unsigned column = 0; column < getWidth(); ++column, from += 3, to += 4) {
            std::memcpy(to, from, 3);
            // Keeps just the low eight bits, so 255 is opaque but 256 would store 0.
            to[3] = static_cast<std::uint8_t>(alpha);
        }
    }
    return result;
}

// Paints a filled, opaque disc on an RGB32 copy. The centre may lie outside the picture, in which
// case just the part that reaches inside is drawn.
dvrImage dvrImage::drawCircle(unsigned x, unsigned y, int radius, int red, int green, int blue) const
{
    if (!isOk())
        return dvrImage();
    dvrImage const result = drawableCopy(*this);
    if (!result.isOk())
        return dvrImage();
    std::int64_t const width = result.getWidth();
    std::int64_t const height = result.getHeight();
    // The bounds are inclusive and clipped to the picture. Signed 64-bit arithmetic lets x -
    // radius go below 0 before it is clamped, where unsigned values would wrap to a huge column.
    std::int64_t const lastColumn = x + std::int64_t{radius} >= width ? width - 1 : x + std::int64_t{radius};
    std::int64_t const lastRow = y + std::int64_t{radius} >= height ? height - 1 : y + std::int64_t{radius};
    std::int64_t const firstColumn = std::max<std::int64_t>(x - std::int64_t{radius}, 0);
    std::int64_t const firstRow = std::max<std::int64_t>(y - std::int64_t{radius}, 0);
    if (firstColumn >= width || firstRow >= height)
        return result;
    std::int64_t const r2 = std::int64_t{radius} * radius;
    for (std::int64_t row = firstRow; row <= lastRow; ++row)
        for (std::int64_t column = firstColumn; column <= lastColumn; ++column) {
            std::int64_t const dy = std::int64_t{y} - row;
            std::int64_t const dx = std::int64_t{x} - column;
            // Compares squares to avoid a root, and the rim itself is painted. With radius 2, the
            // offset (2, 0) gives 4 and is drawn, while (2, 1) gives 5 and is not. Radius 0 paints
            // the centre pixel alone.
            if (r2 < dy * dy + dx * dx)
                continue;
            std::uint8_t* pixel = pixelAt(result, static_cast<unsigned>(column), static_cast<unsigned>(row), 4);
            pixel[0] = static_cast<std::uint8_t>(red);
            pixel[1] = static_cast<std::uint8_t>(green);
            pixel[2] = static_cast<std::uint8_t>(blue);
            pixel[3] = 255;
        }
    return result;
}

// Paints a filled, opaque rectangle on an RGB32 copy, clipped to the picture. The result stays
// RGB32 and is not converted back to the source format.
dvrImage dvrImage::drawRectangle(unsigned x, unsigned y, unsigned width, unsigned height, int red, int green,
                                 int blue) const
{
    if (!isOk())
        return dvrImage();
    dvrImage const result = drawableCopy(*this);
    if (!result.isOk())
        return dvrImage();
    std::uint64_t const w = result.getWidth();
    std::uint64_t const h = result.getHeight();
    if (x > w || y > h)
        return result;
    // The last row and column are themselves painted: y 2 with height 3 covers rows 2 to 5 if the
    // picture reaches that far. The sums are 64-bit so that a huge height is clipped instead of
    // wrapping.
    std::uint64_t const lastRow = y + std::uint64_t{height} < h ? y + std::uint64_t{height} : h - 1;
    std::uint64_t const lastColumn = x + std::uint64_t{width} < w ? x + std::uint64_t{width} : w - 1;
    // x or y equal to the size leaves nothing inside.
    if (lastRow < y || x >= w || y >= h)
        return result;
    for (std::uint64_t row = y; row <= lastRow; ++row)
        for (std::uint64_t column = x; column <= lastColumn; ++column) {
            std::uint8_t* pixel = pixelAt(result, static_cast<unsigned>(column), static_cast<unsigned>(row), 4);
            pixel[0] = static_cast<std::uint8_t>(red);
            pixel[1] = static_cast<std::uint8_t>(green);
            pixel[2] = static_cast<std::uint8_t>(blue);
            pixel[3] = 255;
        }
    return result;
}

// Places the pictures in cells from left to right, then top to bottom, each scaled with its aspect
// kept and centred.
dvrImage dvrImage::getMultiplexed(std::vector<dvrImage> const& images, unsigned width, unsigned height, unsigned rows,
                                  unsigned columns, dvr::PixelFormat format, std::optional<dvrTime> time)
{
    // Only for the formats whose output libswscale writes with the same rounding as for the RGB32
    // tiles (its BGR outputs differ by a few levels).
    if (format == dvr::RGB24 || format == dvr::RGB32)
        return packedGrid(images, width, height, rows, columns, format, time);
    dvrImage grid(width, height, dvr::RGB32, time, dvrSharedObject<dvrBufferRecycler>());
    if (!grid.isOk())
        return dvrImage();
    // Cells without a usable picture, the borders around tiles and the remainder of the division
    // keep this black. A width of 100 in 3 columns gives cells of 33 and leaves one pixel column
    // over.
    std::memset(pixels(grid), 0, static_cast<std::size_t>(grid.getPlaneSize(0)));
    if (rows != 0 && columns != 0 && !images.empty()) {
        unsigned const cellWidth = width / columns;
        unsigned const cellHeight = height / rows;
        std::size_t const cells = std::size_t{rows} * columns;
        // Pictures beyond the last cell are ignored. An empty picture still uses up its cell, so
        // the later ones keep their places.
        for (std::size_t k = 0; k < cells && k < images.size(); ++k) {
            if (!images[k].isOk() || cellWidth == 0 || cellHeight == 0)
                continue;
            dvrImage const tile = images[k].transform(cellWidth, cellHeight, true, dvr::RGB32, false, false, true);
            if (!tile.isOk())
                continue;
            unsigned const column = static_cast<unsigned>(k % columns);
            unsigned const row = static_cast<unsigned>(k / columns);
            // Half of the spare width goes to the left: a tile of 240 in a cell of 320 in column 1
            // starts at 320 + 40 = 360. The min keeps the unsigned subtraction from wrapping if a
            // tile is wider than its cell.
            unsigned const left = column * cellWidth + ((cellWidth - std::min(cellWidth, tile.getWidth())) >> 1);
            unsigned const top = row * cellHeight + ((cellHeight - std::min(cellHeight, tile.getHeight())) >> 1);
            // Clips the copy to the grid, so that no row is written past its end.
            unsigned const tileWidth = std::min(tile.getWidth(), width - left);
            unsigned const tileHeight = std::min(tile.getHeight(), height - top);
            for (unsigned y = 0; y < tileHeight; ++y)
                std::memcpy(pixelAt(grid, left, top + y, 4), tile.getPlane(0) + static_cast<std::ptrdiff_t>(y) * tile.getLinesize(0),
                            std::size_t{tileWidth} * 4);
        }
    }
    return grid.convert(format);
}

// Has each picture scaled directly into the grid's buffer, which saves the separate tile and the
// final conversion of getMultiplexed.
dvrImage dvrImage::packedGrid(std::vector<dvrImage> const& images, unsigned width, unsigned height, unsigned rows,
                              unsigned columns, dvr::PixelFormat format, std::optional<dvrTime> time)
{
    // Line sizes in multiples of 16, as a converted grid had them.
    dvrImage grid(width, height, format, time, 16);
    if (!grid.isOk())
        return dvrImage();
    auto* const rowsStart = const_cast<std::uint8_t*>(grid.getPlane(0));
    int const linesize = grid.getLinesize(0);
    std::memset(rowsStart, 0, static_cast<std::size_t>(grid.getPlaneSize(0)));
    if (rows == 0 || columns == 0 || images.empty())
        return grid;
    unsigned const cellWidth = width / columns;
    unsigned const cellHeight = height / rows;
    if (cellWidth == 0 || cellHeight == 0)
        return grid;
    std::size_t const pixelBytes = static_cast<std::size_t>(dvr::getBpp(format));
    std::size_t const cells = std::size_t{rows} * columns;
    for (std::size_t k = 0; k < cells && k < images.size(); ++k) {
        dvrImage const& picture = images[k];
        if (!picture.isOk())
            continue;
        // The cell's largest size of the picture's aspect, as a transform keeping the aspect gives it.
        float const scale = std::min(static_cast<float>(cellWidth) / static_cast<float>(picture.getWidth()),
                                     static_cast<float>(cellHeight) / static_cast<float>(picture.getHeight()));
        // A 1280 x 720 picture in a 320 x 240 cell has scale 0.25 and becomes 320 x 180, starting
        // 30 rows down. The min guards against float rounding that would push a tile over its
        // cell's edge.
        unsigned const tileWidth =
            std::min(cellWidth, static_cast<unsigned>(static_cast<float>(picture.getWidth()) * scale));
        unsigned const tileHeight =
            std::min(cellHeight, static_cast<unsigned>(static_cast<float>(picture.getHeight()) * scale));
        unsigned const column = static_cast<unsigned>(k % columns);
        unsigned const row = static_cast<unsigned>(k / columns);
        unsigned const left = column * cellWidth + ((cellWidth - tileWidth) >> 1);
        unsigned const top = row * cellHeight + ((cellHeight - tileHeight) >> 1);
        // The tile's first byte in the grid. Passing the grid's own line size along makes each
        // scaled row land under the one before it.
        std::uint8_t* const corner =
            rowsStart + static_cast<std::ptrdiff_t>(top) * linesize + static_cast<std::ptrdiff_t>(left * pixelBytes);
        // The outcome is dropped on purpose, so one picture that fails to scale does not stop the
        // others.
        static_cast<void>(picture.scaleTo(corner, linesize, tileWidth, tileHeight, format));
    }
    return grid;
}
