// The motion grid: its memory, packed form and sums.
#include "image/motion_buffer.h"

#include "text/memory.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Keeps a grid of byte cells in an aligned block owned by each object, beside a bit-packed form
// rebuilt on demand. Code that changes cells marks the packed form stale, and getPacked rebuilds
// it under the lock; a new way of writing cells has to set that mark too. A failed allocation
// throws, so a constructed grid has its cells.
unsigned char* allocateCells()
{
    void* cells = dvr::aligned_malloc(dvrMotionBuffer::s_cells, 32);
    if (cells == nullptr)
        throw std::bad_alloc();
    return static_cast<unsigned char*>(cells);
}

} // namespace

dvrMotionBuffer::dvrMotionBuffer() : m_cells(allocateCells())
{
    std::memset(m_cells, 0, s_cells);
}

dvrMotionBuffer::dvrMotionBuffer(unsigned char const* data, bool packed) : m_cells(allocateCells())
{
    if (packed) {
        std::memcpy(m_packed, data, s_packedSize);
        // Cell 13, for example, is bit 5 of byte 1.
        for (unsigned cell = 0; cell < s_cells; ++cell)
            m_cells[cell] = (data[cell / 8] >> (cell % 8)) & 1;
    } else {
        std::memcpy(m_cells, data, s_cells);
        m_packedStale = true;
    }
}

dvrMotionBuffer::dvrMotionBuffer(dvrMotionBuffer const& other) : m_cells(allocateCells())
{
    // Read before getPacked, which clears the other grid's flag.
    bool const stale = other.m_packedStale;
    std::memcpy(m_packed, other.getPacked(), s_packedSize);
    std::memcpy(m_cells, other.m_cells, s_cells);
    m_packedStale = stale;
}

dvrMotionBuffer& dvrMotionBuffer::operator=(dvrMotionBuffer const& other)
{
    if (this == &other)
        return *this;
    bool const stale = other.m_packedStale;
    std::memcpy(m_packed, other.getPacked(), s_packedSize);
    std::memcpy(m_cells, other.m_cells, s_cells);
    m_packedStale = stale;
    return *this;
}

dvrMotionBuffer::~dvrMotionBuffer()
{
    dvr::aligned_free(m_cells);
}

unsigned char const* dvrMotionBuffer::getPacked() const
{
    if (m_packedStale) {
        std::lock_guard guard(m_lock);
        // Tested again under the lock, so a thread that waited does not repeat the work.
        if (m_packedStale) {
            for (unsigned j = 0; j < s_packedSize; ++j) {
                unsigned char byte = 0;
                for (unsigned i = 0; i < 8; ++i)
                    byte |= static_cast<unsigned char>((m_cells[8 * j + i] != 0) << i);
                m_packed[j] = byte;
            }
            // Cleared last: readers that skip the lock must find finished bytes.
            m_packedStale = false;
        }
    }
    return m_packed;
}

void dvrMotionBuffer::add(dvrMotionBuffer& sum, dvrMotionBuffer const& other)
{
    // The sum is formed as int, so 200 + 100 gives 255 instead of wrapping to 44.
    for (unsigned cell = 0; cell < s_cells; ++cell)
        sum.m_cells[cell] = static_cast<unsigned char>(std::min(255, sum.m_cells[cell] + other.m_cells[cell]));
    sum.m_packedStale = true;
}

void dvrMotionBuffer::addSSE2(dvrMotionBuffer& sum, dvrMotionBuffer const& other)
{
    static_assert(s_cells % 16 == 0);
    for (unsigned cell = 0; cell < s_cells; cell += 16) {
        auto* target = reinterpret_cast<__m128i*>(sum.m_cells + cell);
        // Aligned loads and stores rely on the 32-byte alignment from allocateCells.
        __m128i const added = _mm_load_si128(reinterpret_cast<__m128i const*>(other.m_cells + cell));
        _mm_store_si128(target, _mm_adds_epu8(_mm_load_si128(target), added));
    }
    sum.m_packedStale = true;
}
