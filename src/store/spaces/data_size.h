// DataSize: an amount of storage in bytes, with megabyte and gigabyte conversions.
#pragma once

#include <cstdint>

// A signed amount of bytes: sizes of recording spaces, disks and databases, and differences between
// them (which may be negative). Megabytes and gigabytes are powers of two (2^20 and 2^30 bytes); the
// conversions to them truncate toward zero for positive and negative amounts alike.
//
// A plain value: copy it freely.
class DataSize {
public:
    enum Factor : std::int64_t {
        Byte = 1,
        Mega = std::int64_t{1} << 20,
        Giga = std::int64_t{1} << 30,
    };

    DataSize() = default;
    // value times the factor, in 64-bit arithmetic.
    DataSize(long long value, Factor factor) : m_bytes(static_cast<std::int64_t>(value) * factor) {}

    DataSize operator+(DataSize const& other) const { return bytes(m_bytes + other.m_bytes); }
    DataSize operator-(DataSize const& other) const { return bytes(m_bytes - other.m_bytes); }
    DataSize& operator+=(DataSize const& other)
    {
        m_bytes += other.m_bytes;
        return *this;
    }
    // The byte count scaled as a double and truncated toward zero.
    DataSize operator*(double factor) const;
    // How many times other fits, truncated toward zero; 0 when other is zero bytes.
    std::int64_t operator/(DataSize const& other) const;

    bool operator==(DataSize const& other) const { return m_bytes == other.m_bytes; }
    bool operator!=(DataSize const& other) const { return m_bytes != other.m_bytes; }
    bool operator<(DataSize const& other) const { return m_bytes < other.m_bytes; }
    bool operator>(DataSize const& other) const { return m_bytes > other.m_bytes; }
    bool operator>=(DataSize const& other) const { return m_bytes >= other.m_bytes; }

    std::int64_t toBytes() const { return m_bytes; }
    std::int64_t toMegabytes() const;
    std::int64_t toGigabytes() const;

private:
    static DataSize bytes(std::int64_t count) { return DataSize(count, Byte); }

    std::int64_t m_bytes = 0;
};
