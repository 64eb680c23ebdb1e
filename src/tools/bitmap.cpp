// A small in-memory RGB picture and its one-pixel pen.
#include "tools/bitmap.h"

#include <cstddef>
#include <cstdlib>
#include <utility>

namespace dvr
{

Bitmap::Bitmap(int width, int height) : m_width(width > 0 ? width : 0), m_height(height > 0 ? height : 0)
{
    m_bytes.assign(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height) * 3, 0);
}

RgbPixel Bitmap::pixel(int x, int y) const
{
    if (!contains(x, y))
        return {};
    std::size_t const at =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x)) * 3;
    return {m_bytes[at], m_bytes[at + 1], m_bytes[at + 2]};
}

void Bitmap::setPixel(int x, int y, RgbPixel colour)
{
    if (!contains(x, y))
        return;
    std::size_t const at =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x)) * 3;
    m_bytes[at] = colour.red;
    m_bytes[at + 1] = colour.green;
    m_bytes[at + 2] = colour.blue;
}

void Bitmap::fill(RgbPixel colour)
{
    for (std::size_t at = 0; at < m_bytes.size(); at += 3) {
        m_bytes[at] = colour.red;
        m_bytes[at + 1] = colour.green;
        m_bytes[at + 2] = colour.blue;
    }
}

void Bitmap::drawCheckerboard(int squareSize, RgbPixel colour)
{
    if (squareSize < 1)
        return;
    bool columnFlag = false;
    bool rowFlag = true;
    for (int y = 0; y < m_height; ++y) {
        if (y % squareSize == 0)
            rowFlag = !rowFlag;
        for (int x = 0; x < m_width; ++x) {
            if (x % squareSize == 0)
                columnFlag = !columnFlag;
            if (columnFlag != rowFlag)
                setPixel(x, y, colour);
        }
    }
}

void BitmapPen::line(int x1, int y1, int x2, int y2)
{
    long long sx = x2 > x1 ? 1 : -1;
    long long sy = y2 > y1 ? 1 : -1;
    long long dx = std::llabs(static_cast<long long>(x2) - x1);
    long long dy = std::llabs(static_cast<long long>(y2) - y1);
    long long x = x1;
    long long y = y1;
    bool const steep = dy > dx;
    if (steep) {
        std::swap(x, y);
        std::swap(dx, dy);
        std::swap(sx, sy);
    }
    long long e = 2 * dy - dx;
    for (long long i = 0; i < dx; ++i) {
        if (steep)
            plot(static_cast<int>(y), static_cast<int>(x));
        else
            plot(static_cast<int>(x), static_cast<int>(y));
        while (e >= 0) {
            y += sy;
            e -= 2 * dx;
        }
        x += sx;
        e += 2 * dy;
    }
    plot(x2, y2);
}

void BitmapPen::rectangle(int x1, int y1, int x2, int y2)
{
    line(x1, y1, x2, y1);
    line(x2, y1, x2, y2);
    line(x2, y2, x1, y2);
    line(x1, y2, x1, y1);
}

void BitmapPen::triangle(int x1, int y1, int x2, int y2, int x3, int y3)
{
    line(x1, y1, x2, y2);
    line(x2, y2, x3, y3);
    line(x3, y3, x1, y1);
}

void BitmapPen::circle(int cx, int cy, int radius)
{
    long long x = 0;
    long long r = radius;
    long long d = 2 * (1 - r);
    while (r >= 0) {
        plot(static_cast<int>(cx + x), static_cast<int>(cy + r));
        plot(static_cast<int>(cx + x), static_cast<int>(cy - r));
        plot(static_cast<int>(cx - x), static_cast<int>(cy + r));
        plot(static_cast<int>(cx - x), static_cast<int>(cy - r));
        if (d + r > 0) {
            r -= 1;
            d -= 2 * r - 1;
        }
        if (x > d) {
            x += 1;
            d += 2 * x + 1;
        }
    }
}

} // namespace dvr
