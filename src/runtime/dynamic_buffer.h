// dvrDynamicBuffer: a growable byte buffer on a 16-byte boundary whose capacity is a power of two,
// with 32 spare bytes allocated past the capacity.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace dvr {

// Grows the block to hold at least n bytes (see dvrDynamicBuffer::reserve) and answers the new
// block; capacity becomes the new capacity. When no memory can be had, or no power of two of 32
// bits reaches n, the block is freed, capacity becomes 0 and std::bad_alloc is thrown.
void* growDynamicBlock(void* block, std::uint32_t& capacity, std::uint32_t n);

} // namespace dvr

// A growable, contiguous heap buffer of bytes (T is char or unsigned char). A block the buffer
// allocates starts on a 16-byte boundary, holds a capacity that is a power of two (the smallest not
// below what was asked for) and 32 spare bytes past it. Writers often fill the free space after the
// size and then call setSize. A buffer may also adopt a block from outside (released with free);
// such a block carries no spare bytes unless its maker gave it some.
//
// Failure: when memory cannot be had, or a request exceeds the largest capacity of 2^31 bytes
// (a size and a length whose sum does not fit in 32 bits among them), the buffer releases its block,
// is left with no block, capacity 0 and size 0, and throws std::bad_alloc.
//
// No lock of its own: one thread uses a buffer at a time; buffers handed between threads travel in
// shared objects. Sizes and capacities are in bytes.
template <typename T> class dvrDynamicBuffer
{
    static_assert(sizeof(T) == 1 && std::is_trivial_v<T>, "a dynamic buffer holds bytes");

public:
    dvrDynamicBuffer() = default;

    // Reserves capacity bytes; the size is 0.
    explicit dvrDynamicBuffer(unsigned capacity) { reserve(capacity); }

    // Adopts a block allocated with malloc (or a relative) holding capacity bytes, size of them in
    // use. The buffer owns it from now on and hands out the same pointer.
    dvrDynamicBuffer(T* data, unsigned capacity, unsigned size) : m_data(data), m_capacity(capacity), m_size(size) {}

    // A new block holding a copy of other's whole capacity (the free space after the size too).
    dvrDynamicBuffer(dvrDynamicBuffer const& other) : m_size(other.m_size)
    {
        reserve(other.m_capacity > other.m_size ? other.m_capacity : other.m_size);
        copyContents(other);
    }

    dvrDynamicBuffer(dvrDynamicBuffer&& other) noexcept
        : m_data(other.m_data), m_capacity(other.m_capacity), m_size(other.m_size)
    {
        other.m_data = nullptr;
        other.m_capacity = 0;
        other.m_size = 0;
    }

    // Grows to other's capacity when below it, copies other's whole capacity over the start of this
    // block, grows further when still below other's size, and takes other's size.
    dvrDynamicBuffer& operator=(dvrDynamicBuffer const& other)
    {
        if (this == &other)
            return *this;
        reserve(other.m_capacity);
        copyContents(other);
        reserve(other.m_size);
        m_size = other.m_size;
        return *this;
    }

    dvrDynamicBuffer& operator=(dvrDynamicBuffer&& other) noexcept
    {
        if (this == &other)
            return *this;
        std::free(m_data);
        m_data = other.m_data;
        m_capacity = other.m_capacity;
        m_size = other.m_size;
        other.m_data = nullptr;
        other.m_capacity = 0;
        other.m_size = 0;
        return *this;
    }

    ~dvrDynamicBuffer() { std::free(m_data); }

    // The start of the block; null while nothing is allocated.
    T* getBuffer() { return m_data; }
    T const* getBuffer() const { return m_data; }
    unsigned getCapacity() const { return m_capacity; }
    unsigned getSize() const { return m_size; }

    // Grows so that the capacity is at least n; nothing happens when it already is. The contents up
    // to the old capacity stay; the size does not change.
    void reserve(unsigned const& n)
    {
        if (m_capacity >= n)
            return;
        std::uint32_t capacity = m_capacity;
        try {
            m_data = static_cast<T*>(dvr::growDynamicBlock(m_data, capacity, n));
        } catch (...) {
            m_data = nullptr;
            m_capacity = 0;
            m_size = 0;
            throw;
        }
        m_capacity = capacity;
    }

    // Copies length bytes from src after the size, growing first when needed, and adds length to
    // the size. src may point into this buffer's own block.
    void append(T const* src, unsigned length)
    {
        if (length == 0)
            return;
        std::uint64_t const needed = std::uint64_t(m_size) + length;
        if (needed > m_capacity) {
            bool const inside = m_data != nullptr && src >= m_data && src < m_data + m_capacity;
            std::size_t const offset = inside ? std::size_t(src - m_data) : 0;
            reserve(needed > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(needed));
            if (inside)
                src = m_data + offset;
        }
        std::memmove(m_data + m_size, src, length);
        m_size += length;
    }

    // Reserves n, then sets the size to n; the bytes between the old and the new size are whatever
    // the caller wrote into the free space.
    void setSize(unsigned n)
    {
        reserve(n);
        m_size = n;
    }

private:
    void copyContents(dvrDynamicBuffer const& other)
    {
        if (other.m_capacity != 0)
            std::memcpy(m_data, other.m_data, other.m_capacity);
    }

    T* m_data = nullptr;
    std::uint32_t m_capacity = 0;
    std::uint32_t m_size = 0;
};
