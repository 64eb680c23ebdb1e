// The growth of dynamic buffers: power-of-two capacities on 16-byte boundaries with 32 spare bytes.
#include "runtime/dynamic_buffer.h"

#include <cstdlib>
#include <new>

namespace dvr {

namespace {

constexpr std::size_t kSpareBytes = 32;
constexpr std::size_t kAlignment = 16;
constexpr std::uint32_t kLargestCapacity = std::uint32_t(1) << 31;

[[noreturn]] void fail(void* block, std::uint32_t& capacity)
{
    std::free(block);
    capacity = 0;
    throw std::bad_alloc();
}

} // namespace

void* growDynamicBlock(void* block, std::uint32_t& capacity, std::uint32_t n)
{
    if (capacity >= n)
        return block;
    // Above 2^31 the doubling would wrap to 0 and never end.
    if (n > kLargestCapacity)
        fail(block, capacity);
    std::uint32_t grown = 1;
    while (grown < n)
        grown *= 2;
    std::size_t const bytes = std::size_t(grown) + kSpareBytes;

    void* const resized = std::realloc(block, bytes);
    if (resized == nullptr)
        fail(block, capacity); // realloc left the old block in place
    if (reinterpret_cast<std::uintptr_t>(resized) % kAlignment != 0) {
        void* aligned = nullptr;
        if (posix_memalign(&aligned, kAlignment, bytes) != 0)
            fail(resized, capacity);
        std::memcpy(aligned, resized, bytes);
        std::free(resized);
        capacity = grown;
        return aligned;
    }
    capacity = grown;
    return resized;
}

} // namespace dvr
