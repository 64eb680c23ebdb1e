// Data size arithmetic and unit conversions.
#include "store/spaces/data_size.h"

namespace {

// count / 2^shift, truncated toward zero: a negative count is raised by 2^shift - 1 before the
// arithmetic shift, which would otherwise round it down.
std::int64_t truncatedShift(std::int64_t count, int shift)
{
    std::int64_t const bias = count < 0 ? (std::int64_t{1} << shift) - 1 : 0;
    return (count + bias) >> shift;
}

} // namespace

DataSize DataSize::operator*(double factor) const
{
    return bytes(static_cast<std::int64_t>(static_cast<double>(m_bytes) * factor));
}

std::int64_t DataSize::operator/(DataSize const& other) const
{
    return other.m_bytes == 0 ? 0 : m_bytes / other.m_bytes;
}

std::int64_t DataSize::toMegabytes() const
{
    return truncatedShift(m_bytes, 20);
}

std::int64_t DataSize::toGigabytes() const
{
    return truncatedShift(m_bytes, 30);
}
