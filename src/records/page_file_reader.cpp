// Reading frame records out of a page file: headers judged by the store's rule, payloads bounded by
// the file's end.
#include "records/page_file_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

dvrPageFileReader::dvrPageFileReader(std::string const& path)
{
    open(path);
}

dvrPageFileReader::~dvrPageFileReader()
{
    close();
}

bool dvrPageFileReader::open(std::string const& path)
{
    if (m_fd >= 0 && path == m_path)
        return true;
    close();
    m_path = path;
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0) {
        m_openError = errno;
        return false;
    }
    m_openError = 0;
    currentSize();
    return true;
}

void dvrPageFileReader::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_size = 0;
    m_aheadOffset = UINT64_MAX;
}

std::uint64_t dvrPageFileReader::currentSize()
{
    struct stat status {};
    m_size = m_fd >= 0 && ::fstat(m_fd, &status) == 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
    return m_size;
}

dvrPageFileReader::Outcome dvrPageFileReader::readAll(unsigned char* destination, std::uint64_t size,
                                                      std::uint64_t offset) const
{
    if (m_fd < 0) {
        m_readError = EBADF;
        return Outcome::ReadError;
    }
    // An offset no file reaches (off_t is signed) is past the end of this one too.
    if (offset > static_cast<std::uint64_t>(INT64_MAX) - size)
        return Outcome::CutShort;
    while (size > 0) {
        ssize_t const got = ::pread(m_fd, destination, size, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            m_readError = errno;
            return Outcome::ReadError;
        }
        if (got == 0)
            return Outcome::CutShort;
        destination += got;
        size -= static_cast<std::uint64_t>(got);
        offset += static_cast<std::uint64_t>(got);
    }
    return Outcome::Record;
}

dvrPageFileReader::Headers dvrPageFileReader::readHeaders(std::uint64_t offset) const
{
    Headers headers;
    headers.offset = offset;
    std::optional<dvrStoredRecord> record;
    if (offset == m_aheadOffset && m_fd >= 0) {
        std::memcpy(headers.bytes.data(), m_ahead.data(), m_ahead.size());
        headers.outcome = Outcome::Record;
        record = dvrStoredRecord::plausible(headers.bytes.data(), offset, UINT64_MAX);
    }
    m_aheadOffset = UINT64_MAX;
    if (!record) {
        headers.outcome = readAll(headers.bytes.data(), headers.bytes.size(), offset);
        if (headers.outcome != Outcome::Record)
            return headers;
        record = dvrStoredRecord::plausible(headers.bytes.data(), offset, UINT64_MAX);
    }
    if (!record) {
        headers.outcome = Outcome::NoRecord;
        return headers;
    }
    headers.record = *record;
    return headers;
}

bool dvrPageFileReader::holdsWhole(Headers const& headers)
{
    if (!headers.isRecord() || m_fd < 0)
        return false;
    if (headers.end() > m_size)
        currentSize();
    return headers.end() <= m_size;
}

dvrPageFileReader::Outcome dvrPageFileReader::readPayload(Headers const& headers, unsigned char* destination)
{
    if (!headers.isRecord())
        return headers.outcome;
    if (m_fd < 0)
        return Outcome::ReadError;
    if (!holdsWhole(headers))
        return Outcome::CutShort;
    return readPayloadAndAhead(headers, destination);
}

dvrPageFileReader::Outcome dvrPageFileReader::readPayloadAndAhead(Headers const& headers, unsigned char* destination)
{
    std::uint64_t const length = headers.record.head.length;
    std::uint64_t const start = headers.offset + dvrStoredRecord::headerBytes;
    m_aheadOffset = UINT64_MAX;
    iovec parts[2] = {{destination, static_cast<std::size_t>(length)}, {m_ahead.data(), m_ahead.size()}};
    ssize_t got = -1;
    do
        got = ::preadv(m_fd, parts, 2, static_cast<off_t>(start));
    while (got < 0 && errno == EINTR);
    if (got < 0) {
        m_readError = errno;
        return Outcome::ReadError;
    }
    std::uint64_t const came = static_cast<std::uint64_t>(got);
    if (came == length + m_ahead.size())
        m_aheadOffset = headers.end();
    if (came >= length)
        return Outcome::Record;
    // Fewer bytes than the payload: the rest as any read, without the bytes behind it.
    return readAll(destination + came, length - came, start + came);
}

dvrPageFileReader::Outcome dvrPageFileReader::readKnownRecord(std::uint64_t offset, std::uint64_t size,
                                                              unsigned char* destination)
{
    if (size < dvrStoredRecord::headerBytes || size > dvrStoredRecord::headerBytes + dvrImageHeader::MAX_LENGTH)
        return Outcome::NoRecord;
    if (m_fd < 0) {
        m_readError = EBADF;
        return Outcome::ReadError;
    }
    if (offset + size > m_size && offset + size > currentSize())
        return Outcome::CutShort;
    Outcome const read = readAll(destination, size, offset);
    if (read != Outcome::Record)
        return read;
    std::optional<dvrStoredRecord> const record = dvrStoredRecord::plausible(destination, offset, UINT64_MAX);
    return record && record->size == size ? Outcome::Record : Outcome::NoRecord;
}
