// Connected regions of set cells and their boxes.
#include "devices/analytics_motion_regions.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace analytics {

namespace {

// Finds clusters of set cells on a byte grid and measures their boxes. A caller alternates
// findConnectedCell, which looks for an unlabelled start cell, with labelRegion, which marks the
// whole cluster around it, until the search returns false. The label grid is the only state
// carried between these calls.
bool isSet(std::uint8_t const* grid, int x, int y, int width)
{
    return grid[y * width + x] != 0;
}

} // namespace

bool isconnected_4(int x, int y, std::uint8_t const* grid, int width, int height)
{
    if (!isSet(grid, x, y, width))
        return false;
    return (y < height - 1 && isSet(grid, x, y + 1, width)) || (y > 0 && isSet(grid, x, y - 1, width)) ||
           (x > 0 && isSet(grid, x - 1, y, width)) || (x < width - 1 && isSet(grid, x + 1, y, width));
}

bool isconnected_8(int x, int y, std::uint8_t const* grid, int width, int height)
{
    if (isconnected_4(x, y, grid, width, height))
        return true;
    // A false from isconnected_4 may also mean the cell itself is unset, so this is tested again
    // before diagonals count.
    if (!isSet(grid, x, y, width))
        return false;
    auto const setAt = [&](int px, int py) {
        // The range tests must precede the read: with width 10, cell (-1, 1) would index 9, the
        // end of the row above.
        return px >= 0 && px < width && py >= 0 && py < height && isSet(grid, px, py, width);
    };
    return setAt(x + 1, y + 1) || setAt(x + 1, y - 1) || setAt(x - 1, y - 1) || setAt(x - 1, y + 1);
}

bool findConnectedCell(std::uint8_t const* grid, std::uint8_t const* labels, int width, int height, int& x, int& y)
{
    // Each call scans from column 0 again and relies on the labels to skip finished regions. With
    // pairs starting at (2, 0) and (0, 5), the one at (0, 5) is found first.
    for (int column = 0; column < width; ++column)
        for (int row = 0; row < height; ++row)
            if (labels[row * width + column] == 0 && isconnected_4(column, row, grid, width, height)) {
                x = column;
                y = row;
                return true;
            }
    return false;
}

Rect labelRegion(std::uint8_t* labels, std::uint8_t const* grid, int x, int y, int width, int height,
                 std::uint8_t label)
{
    Rect rect;
    // The box starts inverted so that the first cell sets both corners; this needs cell
    // coordinates of at most 900.
    rect.min = Point(900, 900);
    rect.max = Point(-900, -900);
    std::vector<std::pair<int, int>> stack{{x, y}};
    while (!stack.empty()) {
        auto const [px, py] = stack.back();
        stack.pop_back();
        // A cell can be pushed by several neighbours before it is popped; the label test drops the
        // repeats.
        if (px < 0 || px >= width || py < 0 || py >= height || labels[py * width + px] != 0 ||
            !isSet(grid, px, py, width))
            continue;
        auto const fx = static_cast<float>(px);
        auto const fy = static_cast<float>(py);
        rect.min.x = std::min(rect.min.x, fx);
        rect.min.y = std::min(rect.min.y, fy);
        rect.max.x = std::max(rect.max.x, fx);
        rect.max.y = std::max(rect.max.y, fy);
        // The label must not be 0, or neighbouring cells would push each other forever.
        labels[py * width + px] = label;
        stack.insert(stack.end(), {{px + 1, py},
                                   {px - 1, py},
                                   {px, py + 1},
                                   {px, py - 1},
                                   {px + 1, py + 1},
                                   {px - 1, py - 1},
                                   {px - 1, py + 1},
                                   {px + 1, py - 1}});
    }
    return rect;
}

int rectArea(Rect const& rect)
{
    // The + 1 counts both borders: min (2, 3) and max (4, 3) give 1 * 3 = 3 cells.
    return static_cast<int>((rect.max.y - rect.min.y + 1) * (rect.max.x - rect.min.x + 1));
}

void getCenterPoint(Rect const& rect, float& x, float& y)
{
    x = (rect.min.x + rect.max.x) * 0.5F;
    y = 0.5F * (rect.min.y + rect.max.y);
}

bool isInsideRect(Rect const& rect, float x, float y)
{
    // A box one cell wide or high has no inside, so nothing matches it.
    return rect.min.x < x && x < rect.max.x && rect.min.y < y && y < rect.max.y;
}

} // namespace analytics
