// Connected regions of set cells on a byte grid and their bounding boxes: how the trip wire finds
// the regions of recent motion in its history.
#pragma once

#include "devices/analytics_geometry.h"

#include <cstdint>

namespace analytics {

// Grids are width x height bytes, row after row (cell (x, y) at y * width + x); a cell is set when
// its byte is not 0. A label grid has the same size, 0 meaning unlabelled; the caller zeroes it
// before the first search. Boxes are in cells with inclusive bounds (one cell (x, y) gives min = max
// = (x, y)); their center is left at (0, 0). No cell outside the grid is ever read. Plain functions
// without state, for any thread.

// Whether the cell is set and one of its four edge neighbours inside the grid is set.
bool isconnected_4(int x, int y, std::uint8_t const* grid, int width, int height);
// Whether the cell is set and one of its eight neighbours inside the grid is set.
bool isconnected_8(int x, int y, std::uint8_t const* grid, int width, int height);
// The first unlabelled cell, column by column (x outer, y inner), for which isconnected_4 holds:
// true with its coordinates; false, with x and y untouched, when there is none. A set cell without
// a set edge neighbour never starts a region, though it may join one through a diagonal.
bool findConnectedCell(std::uint8_t const* grid, std::uint8_t const* labels, int width, int height, int& x, int& y);
// Labels the set, unlabelled cells 8-connected to (x, y) with label and returns their box; a start
// cell that is not set or already labelled labels nothing and gives the box from (900, 900) to
// (-900, -900). The fill keeps its own stack, so a region's size is not bounded by call depth.
Rect labelRegion(std::uint8_t* labels, std::uint8_t const* grid, int x, int y, int width, int height,
                 std::uint8_t label);
// The cells of the box's extent, (max.y - min.y + 1) * (max.x - min.x + 1), truncated.
int rectArea(Rect const& rect);
// The middle of the box.
void getCenterPoint(Rect const& rect, float& x, float& y);
// Whether (x, y) lies strictly inside the box: a point on its border does not.
bool isInsideRect(Rect const& rect, float x, float y);

} // namespace analytics
