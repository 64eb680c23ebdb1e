// Aligned allocation through the C library and secure zeroing through volatile stores.
#include "text/memory.h"

#include <cstdlib>

namespace dvr {

void* aligned_malloc(unsigned size, unsigned alignment)
{
    // posix_memalign rejects these alignments itself; testing first keeps the answer the same under
    // sanitizers, which would otherwise stop the process on them.
    bool const powerOfTwo = alignment != 0 && (alignment & (alignment - 1)) == 0;
    if (!powerOfTwo || alignment % sizeof(void*) != 0)
        return nullptr;
    void* memory = nullptr;
    if (posix_memalign(&memory, alignment, size) != 0)
        return nullptr;
    return memory;
}

void aligned_free(void* memory)
{
    std::free(memory);
}

void secure_zero(void* memory, unsigned count)
{
    volatile unsigned char* p = static_cast<volatile unsigned char*>(memory);
    for (unsigned i = 0; i < count; ++i)
        p[i] = 0;
}

} // namespace dvr
