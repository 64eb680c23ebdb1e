// A small in-memory RGB picture with a one-pixel pen: lines, rectangles, triangles and circles
// built from single plotted pixels, clipped at the picture's edges.
#pragma once

#include <cstdint>
#include <vector>

namespace dvr
{

// One pixel: 8-bit red, green and blue.
struct RgbPixel {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    bool operator==(RgbPixel const&) const = default;
};

// An RGB picture of width × height pixels; (0, 0) is the top-left pixel, y grows downwards. A new
// picture is black. Owned by its creator; one writer at a time. Sizes are in pixels.
class Bitmap
{
public:
    // A negative width or height counts as 0.
    Bitmap(int width, int height);

    int width() const { return m_width; }
    int height() const { return m_height; }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < m_width && y < m_height; }

    // The pixel at (x, y); black outside the picture.
    RgbPixel pixel(int x, int y) const;
    // Sets the pixel at (x, y); a point outside the picture is skipped.
    void setPixel(int x, int y, RgbPixel colour);
    void fill(RgbPixel colour);

    // Squares of squareSize pixels in the given colour over what is there, the top-left square
    // coloured. Two flags decide each pixel: a row flag, starting true and flipped at every row that
    // is a multiple of squareSize, and a column flag, starting false and flipped at every column that
    // is a multiple of squareSize; it carries on from row to row. A pixel is coloured where the two
    // differ. A squareSize below 1 draws nothing.
    void drawCheckerboard(int squareSize, RgbPixel colour);

    // Row by row from the top, each row from the left, three bytes per pixel: red, green, blue.
    std::vector<std::uint8_t> const& bytes() const { return m_bytes; }

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<std::uint8_t> m_bytes;
};

// A pen of one pixel's width drawing on a Bitmap it does not own; the bitmap must outlive the pen.
// Every shape is made of plotted points, and points outside the picture are skipped, so shapes may
// lie partly or wholly outside it. Coordinates in pixels.
class BitmapPen
{
public:
    // A black pen.
    explicit BitmapPen(Bitmap& image) : m_image(image) {}

    void setColour(RgbPixel colour) { m_colour = colour; }

    void plot(int x, int y) { m_image.setPixel(x, y, m_colour); }
    // Integer line from (x1, y1) to (x2, y2), both end points included.
    void line(int x1, int y1, int x2, int y2);
    // The outline through the corners (x1, y1), (x2, y1), (x2, y2), (x1, y2).
    void rectangle(int x1, int y1, int x2, int y2);
    // The outline through the three corners.
    void triangle(int x1, int y1, int x2, int y2, int x3, int y3);
    // Integer circle outline around (cx, cy); a negative radius draws nothing, radius 0 one point.
    void circle(int cx, int cy, int radius);

private:
    Bitmap& m_image;
    RgbPixel m_colour;
};

} // namespace dvr
