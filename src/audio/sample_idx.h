// audio::SampleIdx: the absolute index of one audio sample, tied to wall-clock time by the sample rate.
#pragma once

#include <cstdint>
#include <limits>

namespace audio {

// The number of samples since 1970-01-01 00:00:00 UTC at a stream's sample rate (index = milliseconds
// since then x rate / 1000). A plain value; any thread may use its own copies.
class SampleIdx {
public:
    SampleIdx() = default;
    explicit SampleIdx(std::int64_t index) : m_index(index) {}

    operator long long() const { return m_index; }

    // Adds a signed count; a sum beyond the 64-bit range stops at its end instead of wrapping.
    SampleIdx& operator+=(std::int64_t count)
    {
        if (__builtin_add_overflow(m_index, count, &m_index))
            m_index = count > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
        return *this;
    }

    bool operator==(SampleIdx const& other) const { return m_index == other.m_index; }

private:
    std::int64_t m_index = 0;
};

} // namespace audio
