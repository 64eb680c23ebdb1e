// The JPEG picture cutter of the MJPEG stream cameras.
#include "cameras/mjpeg_cutter.h"

#include <algorithm>
#include <cstring>

namespace {

unsigned char const s_jpegStart[2] = {0xFF, 0xD8};

} // namespace

dvrMjpegCutter::dvrMjpegCutter(Limits limits) : m_limits(limits)
{
    m_packetHeaders.push_back(s_jpegStart);
}

void dvrMjpegCutter::registerPacketHeader(unsigned char const* pattern)
{
    m_packetHeaders.push_back(pattern);
}

std::uint32_t dvrMjpegCutter::room() const
{
    return m_buffer.getSize() >= m_limits.maxBuffered ? 0 : m_limits.maxBuffered - m_buffer.getSize();
}

void dvrMjpegCutter::markStreamBreak()
{
    std::uint32_t const size = m_buffer.getSize();
    if (size > 0 && (m_breaks.empty() || m_breaks.back() < size))
        m_breaks.push_back(size);
}

std::uint32_t dvrMjpegCutter::transferEnd() const
{
    for (std::uint32_t const end : m_breaks) {
        if (end > m_pictureStart)
            return end;
    }
    return m_buffer.getSize();
}

bool dvrMjpegCutter::locate()
{
    if (m_headerFound)
        return true;
    std::uint32_t const size = m_buffer.getSize();
    unsigned char const* const bytes = m_buffer.getBuffer();
    for (std::uint32_t i = 0; i + 1 < size; ++i) {
        for (unsigned char const* pattern : m_packetHeaders) {
            if (bytes[i] == pattern[0] && bytes[i + 1] == pattern[1]) {
                m_pictureStart = i;
                m_headerFound = true;
                return true;
            }
        }
    }
    if (size > 1)
        dropFront(size - 1);
    return false;
}

std::uint32_t dvrMjpegCutter::pictureLength() const
{
    return transferEnd() - m_pictureStart;
}

std::uint32_t dvrMjpegCutter::findEnd(unsigned char const* data, std::uint32_t length)
{
    for (std::uint32_t i = m_endSearchPos + 1; i < length; ++i) {
        if (data[i - 1] == 0xFF && data[i] == 0xD9) {
            m_endSearchPos = 0;
            return i + 1;
        }
        m_endSearchPos = i;
    }
    return 0;
}

void dvrMjpegCutter::consume(std::uint32_t consumed)
{
    dropFront(m_pictureStart + std::min(consumed, pictureLength()));
    reset();
}

bool dvrMjpegCutter::dropIncomplete(bool& overLimit)
{
    overLimit = false;
    if (!m_headerFound)
        return false;
    bool const ended =
        std::any_of(m_breaks.begin(), m_breaks.end(), [this](std::uint32_t end) { return end > m_pictureStart; });
    if (ended) {
        // The transfer that held the start ended before the picture did.
        dropFront(transferEnd());
        reset();
        return true;
    }
    if (m_buffer.getSize() - m_pictureStart > m_limits.maxPicture) {
        // Everything but the last byte, which may begin the next start pattern.
        dropFront(m_buffer.getSize() - 1);
        reset();
        overLimit = true;
        return true;
    }
    return false;
}

void dvrMjpegCutter::dropFront(std::uint32_t bytes)
{
    std::uint32_t const size = m_buffer.getSize();
    bytes = std::min(bytes, size);
    if (bytes == 0)
        return;
    unsigned char* const data = m_buffer.getBuffer();
    std::memmove(data, data + bytes, size - bytes);
    m_buffer.setSize(size - bytes);
    std::erase_if(m_breaks, [bytes](std::uint32_t end) { return end <= bytes; });
    for (std::uint32_t& end : m_breaks)
        end -= bytes;
}

void dvrMjpegCutter::reset()
{
    m_headerFound = false;
    m_pictureStart = 0;
    m_endSearchPos = 0;
}
