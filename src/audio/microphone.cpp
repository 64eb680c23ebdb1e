// The microphone sample ring: appends, reads, and the mapping between sample indices and times.
#include "audio/microphone.h"

#include "tools/time.h"

#include <wx/log.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace audio {

Microphone::Microphone(unsigned int capacity, AudioClip::Encoding encoding, int sampleRate)
    : m_capacity(capacity), m_encoding(encoding), m_sampleRate(sampleRate)
{
}

Microphone::~Microphone()
{
    // Before the ring goes: a delivery on the producer's thread may be appending right now.
    m_slot.disconnectAll(dvr::WaitMode::Wait);
}

void Microphone::allocateRing()
{
    if (m_ring.empty())
        m_ring.resize(std::size_t{m_capacity} * getResolution());
}

void Microphone::emptyRing(SampleIdx const& firstIndex)
{
    m_writeIndex = firstIndex;
    m_writePos = 0;
    m_fill = 0;
}

void Microphone::appendAudioBuffer(unsigned char const* data, unsigned int byteCount, SampleIdx const& firstIndex)
{
    std::size_t const resolution = getResolution();
    if (data == nullptr || resolution == 0 || m_capacity == 0)
        return;
    bool overflown = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        allocateRing();
        if (!(firstIndex == m_writeIndex))
            emptyRing(firstIndex);

        // Whole samples only: a partial one would shift every later sample out of its slot.
        std::uint32_t count = static_cast<std::uint32_t>(byteCount / resolution);
        if (count > m_capacity) {
            std::uint32_t const skipped = count - m_capacity;
            data += std::size_t{skipped} * resolution;
            m_writeIndex += skipped;
            count = m_capacity;
        }

        std::uint32_t const head = std::min(count, m_capacity - m_writePos);
        std::memcpy(m_ring.data() + std::size_t{m_writePos} * resolution, data, std::size_t{head} * resolution);
        std::memcpy(m_ring.data(), data + std::size_t{head} * resolution, std::size_t{count - head} * resolution);

        m_writePos = static_cast<std::uint32_t>((std::uint64_t{m_writePos} + count) % m_capacity);
        m_writeIndex += count;
        overflown = std::uint64_t{m_fill} + count > m_capacity;
        m_fill = overflown ? m_capacity : m_fill + count;
    }
    if (overflown)
        wxLogTrace("audio", "Audio buffer has overflown.");
}

unsigned int Microphone::getNextSamples(unsigned char* dst, unsigned int byteCount, SampleIdx* firstIndex)
{
    if (dst == nullptr)
        byteCount = 0;
    if (byteCount > 0)
        std::memset(dst, 0, byteCount);
    std::size_t const resolution = getResolution();

    std::lock_guard<std::mutex> guard(m_lock);
    std::uint32_t count = 0;
    if (resolution != 0 && m_capacity != 0) {
        allocateRing();
        count = std::min(static_cast<std::uint32_t>(byteCount / resolution), m_fill);
        std::uint32_t const readPos =
            static_cast<std::uint32_t>((std::uint64_t{m_writePos} + m_capacity - m_fill) % m_capacity);
        std::uint32_t const head = std::min(count, m_capacity - readPos);
        std::memcpy(dst, m_ring.data() + std::size_t{readPos} * resolution, std::size_t{head} * resolution);
        std::memcpy(dst + std::size_t{head} * resolution, m_ring.data(), std::size_t{count - head} * resolution);
    }
    if (firstIndex != nullptr) {
        *firstIndex = m_writeIndex;
        *firstIndex += -static_cast<std::int64_t>(m_fill);
    }
    m_fill -= count;
    return count;
}

unsigned int Microphone::numSamplesAvailable() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_fill;
}

unsigned int Microphone::getBufPos() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_writePos;
}

SampleIdx Microphone::getBufPosIdx() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_writeIndex;
}

int Microphone::getSampleRate() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_sampleRate;
}

void Microphone::setSampleRate(int sampleRate)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_sampleRate = sampleRate;
}

SampleIdx Microphone::getSampleIdx(dvrTime const& t) const
{
    std::int64_t const rate = getSampleRate();
    if (rate <= 0)
        return SampleIdx{};
    // ms x rate / 1000 taken apart so that no product leaves 64 bits: whole seconds (at most 2^31)
    // times the rate, plus the remainder's share. Both parts carry the sign of ms, so truncating the
    // second alone truncates the sum toward zero.
    std::int64_t const ms = t.toMilliSeconds();
    return SampleIdx{ms / 1000 * rate + ms % 1000 * rate / 1000};
}

dvrTime Microphone::getTime(SampleIdx i) const
{
    std::int64_t const rate = getSampleRate();
    if (rate <= 0)
        return dvrTime{};
    std::int64_t const index = i;
    std::int64_t const wholeSeconds = index / rate;
    // dvrTime holds 32-bit seconds: an index beyond them stops at the nearest end.
    constexpr std::int64_t maxMs = std::int64_t{std::numeric_limits<std::int32_t>::max()} * 1000 + 999;
    constexpr std::int64_t minMs = std::int64_t{std::numeric_limits<std::int32_t>::min()} * 1000;
    if (wholeSeconds > std::numeric_limits<std::int32_t>::max())
        return dvrTime::convertMillis(maxMs);
    if (wholeSeconds < std::numeric_limits<std::int32_t>::min())
        return dvrTime::convertMillis(minMs);
    std::int64_t const ms = wholeSeconds * 1000 + index % rate * 1000 / rate;
    return dvrTime::convertMillis(std::clamp(ms, minMs, maxMs));
}

} // namespace audio
