// Run-length coding of byte buffers as (count, byte) pairs, bounded on both sides.
#include "tools/rle.h"

#include <cstring>

namespace dvr {

unsigned int rleEncode(unsigned char* dest, unsigned int destSize, unsigned char const* src, unsigned int srcSize)
{
    if (srcSize == 0 || destSize < 2)
        return 0;
    // Rounding down to an even number keeps written, which moves in twos, on or below capacity:
    // for a destSize of 7 it is 6, and dest[written + 1] stays inside the buffer.
    unsigned int const capacity = destSize & ~1u;
    unsigned int written = 0;
    unsigned int position = 0;
    while (position < srcSize) {
        if (written >= capacity)
            return capacity;
        unsigned char const value = src[position];
        unsigned int count = 1;
        // The bound is tested before the byte is read. A run of 300 stops at 255, and the next
        // pass codes the remaining 45.
        while (count < 255 && position + count < srcSize && src[position + count] == value)
            ++count;
        dest[written] = static_cast<unsigned char>(count);
        dest[written + 1] = value;
        written += 2;
        position += count;
    }
    return written;
}

unsigned int rleDecode(unsigned char* dest, unsigned int destSize, unsigned char const* src, unsigned int srcSize)
{
    unsigned int written = 0;
    for (unsigned int i = 0; i + 1 < srcSize; i += 2) {
        unsigned int const count = src[i];
        // Since written never exceeds destSize, the subtraction cannot wrap, as written + count
        // could.
        if (count > destSize - written)
            break;
        if (count == 0)
            continue;
        std::memset(dest + written, src[i + 1], count);
        written += count;
    }
    return written;
}

} // namespace dvr
