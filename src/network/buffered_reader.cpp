// The read-ahead buffer of a connection: buffered bytes first, then one socket read per fill.
#include "network/buffered_reader.h"

#include "network/network.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int waitSliceMs = 5;

bool aborted(dvrAbortChecker* abort)
{
    return abort != nullptr && abort->checkForAbort();
}

} // namespace

dvrBufferedReader::dvrBufferedReader(dvrNetwork& connection, unsigned capacity)
    : m_connection(connection), m_bytes(std::max(capacity, 16u))
{
}

bool dvrBufferedReader::hasData()
{
    return m_begin < m_end || m_connection.hasData();
}

bool dvrBufferedReader::waitForData(int timeoutMs)
{
    return m_begin < m_end || m_connection.waitForData(timeoutMs);
}

std::vector<unsigned char> dvrBufferedReader::takeBuffered()
{
    std::vector<unsigned char> bytes(m_bytes.begin() + m_begin, m_bytes.begin() + m_end);
    m_begin = m_end = 0;
    return bytes;
}

unsigned dvrBufferedReader::take(unsigned char* out, unsigned length)
{
    unsigned const count = std::min(length, m_end - m_begin);
    if (count > 0)
        std::memcpy(out, m_bytes.data() + m_begin, count);
    m_begin += count;
    if (m_begin == m_end)
        m_begin = m_end = 0;
    return count;
}

int dvrBufferedReader::fill(dvrAbortChecker* abort, Deadline deadline)
{
    if (m_begin > 0) {
        std::memmove(m_bytes.data(), m_bytes.data() + m_begin, m_end - m_begin);
        m_end -= m_begin;
        m_begin = 0;
    }
    auto const space = static_cast<unsigned>(m_bytes.size()) - m_end;
    for (;;) {
        if (aborted(abort))
            return 0;
        if (!m_connection.isSocketGood())
            return -1;
        int const count = m_connection.receiveData(m_bytes.data() + m_end, space, abort, true, nullptr);
        if (count < 0)
            return -1;
        if (count > 0) {
            m_end += static_cast<unsigned>(count);
            return count;
        }
        int sliceMs = waitSliceMs;
        if (deadline) {
            auto const now = std::chrono::steady_clock::now();
            if (now >= *deadline)
                return 0;
            auto const left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - now);
            sliceMs = static_cast<int>(std::min<long long>(left.count(), waitSliceMs));
        }
        m_connection.waitForData(sliceMs);
    }
}

int dvrBufferedReader::receive(void* out, unsigned length, dvrAbortChecker* abort)
{
    if (length == 0)
        return 0;
    auto* bytes = static_cast<unsigned char*>(out);
    unsigned got = take(bytes, length);
    while (got < length) {
        unsigned const rest = length - got;
        if (rest >= m_bytes.size() / 2) {
            int const count = m_connection.receiveData(bytes + got, rest, abort, false, nullptr);
            if (count == static_cast<int>(rest))
                return static_cast<int>(length);
            return count < 0 ? -1 : 0;
        }
        int const count = fill(abort, std::nullopt);
        if (count <= 0)
            return count;
        got += take(bytes + got, rest);
    }
    return static_cast<int>(length);
}

int dvrBufferedReader::receiveLine(char* buffer, unsigned size, dvrAbortChecker* abort, int timeoutMs)
{
    if (size == 0)
        return -1;
    Deadline const deadline =
        timeoutMs < 0 ? Deadline() : Deadline(std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs));
    int result = 0;
    int crAt = -1;
    unsigned i = 1;
    while (i < size) {
        if (m_begin == m_end && fill(abort, deadline) <= 0)
            return -1;
        char const c = static_cast<char>(m_bytes[m_begin++]);
        if (m_begin == m_end)
            m_begin = m_end = 0;
        buffer[i - 1] = c;
        if (c == '\r') {
            crAt = static_cast<int>(i - 1);
            result = static_cast<int>(i);
            ++i;
            continue;
        }
        if (c == '\n') {
            if (crAt >= 0 && static_cast<unsigned>(crAt) == i - 2) {
                buffer[crAt] = '\0';
                return result;
            }
            buffer[i - 1] = '\0';
            return static_cast<int>(i);
        }
        crAt = -1;
        result = static_cast<int>(i);
        ++i;
    }
    buffer[i - 1] = '\0';
    return result;
}
