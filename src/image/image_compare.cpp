// The difference of two pictures over the motion grid, and the search mask of a packed grid.
#include "image/image.h"

#include "image/motion_buffer.h"

#include <wx/debug.h>

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Scores how far a picture differs from the one before it, and turns a packed grid of marked cells
// into a 64-bit mask of search zones. compare chooses the byte to sample for the pixel format,
// fills the geometry fields of the CalcDiffArguments and hands them with a zeroed cell array to
// doCalcDiff. That walks the grid row by row, samples pixels of the unmasked cells and adds the
// cell values into one score, reported as 0 unless it exceeds tol. getSearchArea works apart from
// these two and shares just the grid size with them.
constexpr unsigned kWidth = dvrMotionBuffer::s_width;
constexpr unsigned kHeight = dvrMotionBuffer::s_height;

// The divisor of a pixel difference for an attenuation in tenths of a doubling: 0 gives 10, 10
// gives 20, 50 gives 320.
int attenuation(int deciedge)
{
    float const exponent = static_cast<float>(deciedge) / 10.0f;
    return static_cast<int>(10.0 * std::pow(2.0, static_cast<double>(exponent)));
}

// Differences -256..255 attenuated: index d + 256.
std::vector<int> differenceTable(int divisor)
{
    std::vector<int> table(512);
    // Divisors are in tenths: 10 keeps the difference and 20 halves it, so d = -30 with 20 gives
    // 300 / 20 = 15. A strongly negative edge truncates to divisor 0, which yields a table of
    // zeros instead of a division by zero.
    for (int d = -256; d < 256; ++d)
        table[static_cast<std::size_t>(d + 256)] = divisor == 0 ? 0 : (std::abs(d) * 10) / divisor;
    return table;
}

// Looks left and at the three cells above, since doCalcDiff has not yet scored those to the right
// and below. Each test keeps its index from going below 0.
bool hasScoredNeighbour(char const* cells, int pos, int columns)
{
    auto scored = [cells](int at) { return cells[at] != 0; };
    return (pos >= 1 && scored(pos - 1)) || (pos - columns >= 1 && scored(pos - columns - 1)) ||
           (pos - columns >= 0 && scored(pos - columns)) || (pos - columns + 1 >= 0 && scored(pos - columns + 1));
}

} // namespace

// The caller must zero cells first: masked cells are never written here, yet the neighbour test
// reads them.
int doCalcDiff(unsigned width, unsigned height, char* cells, CalcDiffArguments* args)
{
    unsigned const rows = args->blocksY;
    unsigned const columns = args->blocksX;
    if (rows == 0 || columns == 0)
        return 0;
    unsigned const cellWidth = width / columns;
    unsigned const cellHeight = height / rows;
    unsigned const maxDim = args->blockMaxDim >= 1 && args->blockMaxDim <= 100 ? args->blockMaxDim : 100;
    unsigned const sx = std::min(cellWidth, maxDim);
    unsigned const sy = std::min(cellHeight, maxDim);
    unsigned const samples = sx * sy;

    std::vector<int> const normalTable = differenceTable(attenuation(args->deciedge));
    std::vector<int> const altTable = differenceTable(attenuation(args->altDeciedge));

    // Scaling by the sample count makes a cell's value follow the average difference, not the
    // number of pixels read. With decisens1 64 and 100 samples the divisor is 100, and a sum of
    // 1000 gives the value 1000 * 10 / 100 = 100. The limit, here 2550, is the sum at which the
    // value reaches about 255.
    unsigned normalDivisor = (args->decisens1 * samples) >> 6;
    unsigned altDivisor = (args->altDecisens1 * samples) >> 6;
    unsigned normalLimit = normalDivisor * 255 / 10;
    unsigned altLimit = altDivisor * 255 / 10;
    if (normalDivisor == 0) {
        normalDivisor = 1;
        normalLimit = 25;
    }
    if (altDivisor == 0 && args->altMask != nullptr) {
        altDivisor = 1;
        altLimit = 25;
    }
    int const totalDivisor = args->sens2 > 0 ? args->sens2 : 1;

    std::vector<std::ptrdiff_t> offsets(samples);
    // Spreads the samples evenly over a cell, as offsets valid from any cell's corner. With height
    // 480, 30 rows and sy 4, the sampled lines are 0, 4, 8 and 12.
    for (unsigned j = 0; j < sy; ++j)
        for (unsigned k = 0; k < sx; ++k)
            offsets[j * sx + k] = static_cast<std::ptrdiff_t>((j * height) / rows / sy) * args->lineSize +
                                  args->lumaOffset +
                                  static_cast<std::ptrdiff_t>(args->bytesPerPixel) * ((k * width) / columns / sx);

    int run = 0;
    std::int64_t total = 0;
    for (unsigned r = 0; r < rows; ++r) {
        for (unsigned c = 0; c < columns; ++c) {
            int const pos = static_cast<int>(r * columns + c);
            // A nonzero mask cell is left out, and without a mask all cells are. Skipping leaves
            // run as it is, so a run continues across masked cells.
            if (args->mask == nullptr || args->mask[pos] != 0)
                continue;
            std::ptrdiff_t const base =
                static_cast<std::ptrdiff_t>((c * width) / columns) * args->bytesPerPixel +
                static_cast<std::ptrdiff_t>((r * height) / rows) * args->lineSize;
            bool const alternative = args->altMask != nullptr && args->altMask[pos] != 0;
            unsigned const limit = alternative ? altLimit : normalLimit;
            unsigned const divisor = alternative ? altDivisor : normalDivisor;
            std::vector<int> const& table = alternative ? altTable : normalTable;

            std::int64_t value = 0;
            if (limit < 1 || samples < 1) {
                run = 0;
            } else {
                std::int64_t sum = 0;
                unsigned i = 0;
                // Stops early once the limit is reached, as more samples could hardly raise a
                // value that is capped at 255.
                do {
                    std::ptrdiff_t const p = base + offsets[i];
                    sum += table[static_cast<std::size_t>(args->newPixels[p] - args->oldPixels[p] + 256)];
                    ++i;
                } while (i < samples && sum < static_cast<std::int64_t>(limit));
                value = std::min<std::int64_t>(sum * 10 / static_cast<std::int64_t>(divisor), 255);
            }
            // Next to a scored cell even a value of 1 counts, and the factor grows along the run:
            // values 3, 3, 3 become 60, 90 and 120. Without such a neighbour, values of 1 and 2
            // are dropped as zero.
            if (args->emphAdjacent != 0 && value > 0 && hasScoredNeighbour(cells, pos, static_cast<int>(columns))) {
                value *= 10 * run + 20;
                ++run;
            } else if (value > 2) {
                run = 0;
            } else {
                value = 0;
                run = 0;
            }
            // The cap also keeps a scored cell nonzero, since 256 would become 0 in a char. The
            // total takes the uncapped value.
            cells[pos] = static_cast<char>(std::min<std::int64_t>(value, 255));
            total += value;
        }
    }
    // A wide total: long runs of emphasised cells pass the 32-bit range; the score is capped there.
    std::int64_t const score = std::min<std::int64_t>(total / totalDivisor, INT_MAX);
    return score > args->tol ? static_cast<int>(score) : 0;
}

std::uint64_t dvrImage::getSearchArea(unsigned char const* packed)
{
    // The zones (8 x 8, bit zr * 8 + zc) each cell lies in: zones share their border rows and
    // columns, so a cell may lie in up to four. Built once; the store's writer asks for every frame.
    static std::array<std::uint64_t, kWidth * kHeight> const zonesOfCell = [] {
        std::array<std::uint64_t, kWidth * kHeight> zones{};
        // The start rounds down and the end rounds up, so a side not divisible by 8 has
        // overlapping zones: 100 rows would give 0 to 12, then 12 to 24.
        for (unsigned zr = 0; zr < 8; ++zr)
            for (unsigned zc = 0; zc < 8; ++zc)
                for (unsigned row = kHeight * zr / 8; row < (kHeight * (zr + 1) + 7) / 8; ++row)
                    for (unsigned column = kWidth * zc / 8; column < (kWidth * (zc + 1) + 7) / 8; ++column)
                        zones[row * kWidth + column] |= std::uint64_t{1} << (zr * 8 + zc);
        return zones;
    }();
    std::uint64_t area = 0;
    // Bit 0 of a byte is its first cell. Each round clears the lowest set bit, so empty bytes cost
    // nothing.
    for (unsigned byte = 0; byte < (kWidth * kHeight + 7) / 8; ++byte)
        for (unsigned bits = packed[byte]; bits != 0; bits &= bits - 1) {
            unsigned const cell = byte * 8 + static_cast<unsigned>(std::countr_zero(bits));
            // The last byte may have bits beyond the grid's end.
            if (cell < kWidth * kHeight)
                area |= zonesOfCell[cell];
        }
    return area;
}

int dvrImage::compare(dvrImage const& previous, dvrMotion const* mask, dvrMotion* result,
                      CalcDiffArguments& args) const
{
    // With nothing to compare against, the score is just above the tolerance and so counts as a
    // difference. The early returns leave result untouched.
    if (!previous.isOk() || previous.getPlane(0) == nullptr)
        return args.tol + 1;
    if (!isOk())
        return 0;
    dvr::PixelFormat const format = getPixelFormat();
    switch (format) {
    case dvr::YUY2:
    case dvr::RGB24:
    case dvr::YUV422P:
    case dvr::YUV420P:
    case dvr::NV12:
        args.lumaOffset = 0;
        break;
    case dvr::UYVY:
        args.lumaOffset = 1;
        break;
    case dvr::BGR24:
        // Red is byte 2 here and byte 0 in RGB24, so both orders compare the same channel.
        args.lumaOffset = 2;
        break;
    default:
        return 0;
    }
    if (getPlane(0) == previous.getPlane(0))
        return 0;
    if (getWidth() != previous.getWidth() || getHeight() != previous.getHeight() ||
        getLinesize(0) != previous.getLinesize(0) || format != previous.getPixelFormat()) {
        // Reading either picture with the other's geometry could run past its end.
        wxFAIL_MSG("Incompatible types compared");
        return 0;
    }
    // Planar formats are compared by their first plane alone, which has one byte per pixel.
    args.bytesPerPixel = dvr::isPlanar(format) ? 1 : dvr::getBpp(format);
    args.blocksX = kWidth;
    args.blocksY = kHeight;
    args.newPixels = getPlane(0);
    args.oldPixels = previous.getPlane(0);
    args.lineSize = getLinesize(0);
    args.mask = mask != nullptr && mask->isValid() ? (*mask)->getData() : nullptr;

    char cells[dvrMotionBuffer::s_cells] = {};
    int const score = doCalcDiff(getWidth(), getHeight(), cells, &args);
    if (result != nullptr)
        result->attach(new dvrMotionBuffer(reinterpret_cast<unsigned char const*>(cells), false));
    return score;
}
