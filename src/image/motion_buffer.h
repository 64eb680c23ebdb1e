// dvrMotionBuffer and its handle dvrMotion: the 44 x 36 grid of motion cells with its packed 198-byte
// form; CalcDiffArguments, the parameters of one picture difference.
#pragma once

#include "runtime/shared_object.h"

#include <atomic>
#include <cstdint>
#include <mutex>

// One byte per cell of the grid laid over a picture of any size (row 0 at the top, column 0 at the
// left; cell index = row * 44 + column), and the packed form every recorded frame stores: byte j, bit
// i (value 1 << i) is cell 8j + i, set when the cell is not 0. Rows are not byte-aligned there: row 1
// starts at bit 4 of byte 5.
//
// The owner changes the cells (add, addSSE2, assignment, writes through getData) before handing the
// grid to other threads or under a lock of its own; getPacked may then be called from any number of
// threads, which recompute the packed form once per change.
class dvrMotionBuffer {
public:
    static constexpr unsigned s_width = 44;
    static constexpr unsigned s_height = 36;
    static constexpr unsigned s_cells = s_width * s_height;
    static constexpr unsigned s_packedSize = s_cells / 8;
    static_assert(s_packedSize == 198, "the packed form is a stored format");

    // All cells and the packed form 0.
    dvrMotionBuffer();
    // packed true: data is the 198-byte packed form, every cell becomes 0 or 1. packed false: data is
    // the 1584 cell bytes; the packed form is made on the next getPacked.
    dvrMotionBuffer(unsigned char const* data, bool packed);
    dvrMotionBuffer(dvrMotionBuffer const& other);
    dvrMotionBuffer& operator=(dvrMotionBuffer const& other);
    ~dvrMotionBuffer();

    // The 1584 cell bytes, 32-byte aligned.
    unsigned char* getData() const { return m_cells; }
    // The 198 packed bytes, brought up to date first when the cells changed.
    unsigned char const* getPacked() const;
    // Marks the packed form out of date after writes through getData.
    void setStale() { m_packedStale = true; }

    // Every cell of sum becomes min(255, its value + other's).
    static void add(dvrMotionBuffer& sum, dvrMotionBuffer const& other);
    // The same, 16 cells at a time with saturating byte additions.
    static void addSSE2(dvrMotionBuffer& sum, dvrMotionBuffer const& other);

private:
    mutable std::atomic<bool> m_packedStale{false};
    unsigned char* m_cells = nullptr;
    mutable std::mutex m_lock; // serialises recomputing m_packed
    mutable unsigned char m_packed[s_packedSize] = {};
};

// A shared handle to a motion grid: masks and difference results travel as these.
class dvrMotion : public dvrSharedObject<dvrMotionBuffer> {
public:
    dvrMotion() = default;
    explicit dvrMotion(dvrMotionBuffer* buffer) : dvrSharedObject<dvrMotionBuffer>(buffer) {}
};

// The parameters of one difference of two pictures (dvrImage::compare). The caller zeroes the record
// and fills the fields from decisens1 on; compare fills the first eight.
struct CalcDiffArguments {
    int bytesPerPixel = 0;                    // step from one pixel to the next in plane 0
    int lumaOffset = 0;                       // the byte of a pixel that is compared
    unsigned blocksY = 0;                     // cell rows
    unsigned blocksX = 0;                     // cells per row
    unsigned char const* mask = nullptr;      // cells not 0 are not evaluated; null: none is
    unsigned char const* newPixels = nullptr; // plane 0 of the newer picture
    unsigned char const* oldPixels = nullptr; // plane 0 of the older picture
    int lineSize = 0;                         // of plane 0, both pictures
    unsigned decisens1 = 0;                   // divisor of a normal cell's score
    int sens2 = 0;                            // divisor of the total (1 when not positive)
    int deciedge = 0;                         // attenuation of differences, tenths of a doubling
    int tol = 0;                              // the score must exceed it
    unsigned char const* altMask = nullptr;   // cells not 0 use the two alternative values
    unsigned altDecisens1 = 0;
    int altDeciedge = 0;
    unsigned blockMaxDim = 0;                 // most samples per cell side; outside 1..100: 100
    int emphAdjacent = 0;                     // not 0: cells next to scored cells are emphasised
};

// The arithmetic of one difference: fills the cells (blocksX x blocksY bytes, zeroed by the caller)
// with the cell scores of a width x height picture and returns the total divided by sens2 when it is
// above tol, else 0. Reads only the bytes of the samples inside both pictures' width x height.
int doCalcDiff(unsigned width, unsigned height, char* cells, CalcDiffArguments* args);
