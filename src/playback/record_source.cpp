// Record sources: their text form and ordering, and reading frame records out of local page files.
#include "playback/record_source.h"

#include "playback/frame_records.h"
#include "playback/record_frame_caches.h"
#include "runtime/dynamic_buffer.h"
#include "runtime/shared_object.h"
#include "tools/abort_checker.h"
#include "tools/camera_id.h"
#include "tools/damaged_record_report.h"
#include "tools/path.h"
#include "tools/stored_record.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

namespace {

// Works byte by byte on the UTF-8 form, which is sound because "|" and "\" are ASCII and never
// occur inside a multi-byte character. Location "a|b" with parameters "c" gives "a\|b|c"; the
// parameters stay unescaped, since the first bare "|" already ends the location.
dvr::UString textForm(dvr::UString const& location, dvr::UString const& parameters)
{
    std::string text;
    for (char const c : location.getUTF8()) {
        if (c == '|' || c == '\\')
            text += '\\';
        text += c;
    }
    if (!parameters.empty()) {
        text += '|';
        text += parameters.getUTF8();
    }
    return dvr::UString::fromUTF8(text);
}

// A page file opened for reading; closed when the object goes.
class PageFile {
public:
    // A failed open leaves the descriptor at -1: ok() is then false and the destructor closes
    // nothing. O_CLOEXEC keeps the descriptor out of programs this process executes.
    explicit PageFile(std::string path) : m_path(std::move(path)), m_fd(::open(m_path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~PageFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would own the same descriptor and close it a second time.
    PageFile(PageFile const&) = delete;
    PageFile& operator=(PageFile const&) = delete;

    bool ok() const { return m_fd >= 0; }
    std::string const& path() const { return m_path; }
    // True when all size bytes at offset were read.
    bool readAll(void* destination, std::uint32_t size, std::uint64_t offset) const
    {
        auto* bytes = static_cast<unsigned char*>(destination);
        // pread may deliver fewer bytes than asked for, so the loop goes on behind the part
        // already read. End of file and an error both give false, with the start of the
        // destination possibly overwritten by then.
        while (size > 0) {
            ssize_t const got = ::pread(m_fd, bytes, size, static_cast<off_t>(offset));
            if (got <= 0)
                return false;
            bytes += got;
            size -= static_cast<std::uint32_t>(got);
            offset += static_cast<std::uint64_t>(got);
        }
        return true;
    }

private:
    // Must stay declared before m_fd: members are initialised in this order, and the open reads
    // m_path.
    std::string const m_path;
    int const m_fd;
};

// Both headers lie next to each other at the start of a record and are fetched with one read; the
// rest of the record follows at this distance.
constexpr std::uint32_t headersSize = dvrImageHeader::SIZE + dvrExtendedImageHeader::SIZE;

// Reads the chain of records of one reader into the buffer; appends to budget what it used.
void readChain(PageFile const& file, dvrDynamicBuffer<unsigned char>& buffer,
               dvrRecordSource::FrameReader const& reader, std::optional<std::int64_t> oldest, std::uint64_t& budget)
{
    // Follows records that lie directly behind one another in the page file, appending each to the
    // buffer. Any stop, for damage, budget or permission, ends only this reader's chain and keeps
    // the records already appended. The loop's limit ends a chain whose records go on announcing a
    // successor.
    std::uint64_t offset = reader.offset;
    for (std::uint32_t count = 0; count < dvrRecordSource::MaxFramesPerReader; ++count) {
        std::array<unsigned char, headersSize> headers{};
        // The offset came from an index row or from the record before it: no record there means the
        // page file was cut short, zeroed or overwritten under the index.
        if (!file.readAll(headers.data(), headersSize, offset)) {
            dvr::reportDamagedRecord(file.path(), offset, "record cut short");
            return;
        }
        std::optional<dvrStoredRecord> const stored = dvrStoredRecord::plausible(headers.data(), offset, UINT64_MAX);
        if (!stored) {
            dvr::reportDamagedRecord(file.path(), offset, "no record");
            return;
        }
        // Only the first record has an index row to be checked against; its followers are found by
        // length alone. A differing time means the place now holds another recording, which must
        // not be passed off as the one asked for.
        if (count == 0 && reader.timeMs && stored->timeMs != *reader.timeMs) {
            dvr::reportDamagedRecord(file.path(), offset,
                                     "record of capture time " + std::to_string(stored->timeMs) +
                                         " ms where its index row says " + std::to_string(*reader.timeMs) + " ms");
            return;
        }
        dvrImageHeader const header = dvrImageHeader::deserialize(headers.data());
        // The size is tested before the buffer grows, so the call stays within MaxBytesPerCall.
        // The budget is shared by the readers of one call: a record too large for the remainder
        // ends this chain, while a smaller one of a later reader may still fit.
        if (!dvr::isReadableRecord(header) || budget + header.recordSize() > dvrRecordSource::MaxBytesPerCall)
            return;
        dvrExtendedImageHeader const extended =
            dvrExtendedImageHeader::deserialize(headers.data() + dvrImageHeader::SIZE);
        // Ends the chain instead of skipping the record, so the ones behind it are not delivered
        // either.
        if (!dvr::isPermittedRecord(extended, oldest))
            return;
        std::uint32_t const length = static_cast<std::uint32_t>(header.recordSize());
        std::uint32_t const position = buffer.getSize();
        buffer.reserve(position + length);
        std::memcpy(buffer.getBuffer() + position, headers.data(), headersSize);
        // The headers are already in place from the first read, so only the remainder is fetched,
        // from behind them. The buffer's size is raised only after this succeeds: a record cut
        // short leaves the size as it was, and the next record overwrites its bytes.
        if (!file.readAll(buffer.getBuffer() + position + headersSize, length - headersSize, offset + headersSize)) {
            dvr::reportDamagedRecord(file.path(), offset, "record cut short");
            return;
        }
        buffer.setSize(position + length);
        budget += length;
        dvrRecordSource::FrameReader::Frame frame;
        // Kept as an offset into the buffer, not as an address, so it does not depend on where the
        // buffer's storage lies while more records are appended.
        frame.position = position;
        frame.length = length;
        frame.header = header;
        frame.extended = extended;
        dvr::keepFrame(reader, frame);
        if ((header.flags & dvrImageHeader::NEXT_FRAME_FOLLOWS) == 0)
            return;
        // A record of 1000 bytes at offset 4096 that announces a successor leads to offset 5096.
        offset += length;
    }
}

} // namespace

// Seconds are widened to 64 bits before the multiplication, which would overflow 32 bits for
// present-day times. Microseconds are cut, not rounded: 12 s and 345678 us give 12345 ms.
dvrTime dvrRecordSource::FrameReader::Frame::captureTime() const
{
    return dvrTime::convertMillis(std::int64_t{extended.timestamp.tv_sec} * 1000 + extended.timestamp.tv_usec / 1000);
}

bool dvrRecordSource::readFrames(dvrSharedObject<dvrDynamicBuffer<unsigned char>> const& buffer,
                                 std::vector<FrameReader> const& readers, dvrAbortChecker* abort) const
{
    // Tested before the buffer, so a call with nothing to read succeeds even without one.
    if (readers.empty())
        return true;
    if (!buffer)
        return false;
    // An empty location covers the local store and an opened folder alike; the two differ only in
    // the parameters, which readLocalFrames passes on when it builds the file path.
    return m_location.empty() ? readLocalFrames(*buffer, readers, abort) : readRemoteFrames(*buffer, readers, abort);
}

bool dvrRecordSource::readLocalFrames(dvrDynamicBuffer<unsigned char>& buffer, std::vector<FrameReader> const& readers,
                                      dvrAbortChecker* abort) const
{
    // Determined once per call, so all readers are judged by the same limit.
    std::optional<std::int64_t> const oldest = dvr::oldestPermittedSecond(m_location);
    std::uint64_t budget = 0;
    for (FrameReader const& reader : readers) {
        // Asked between readers only: a chain once begun is read to its end. Readers not reached
        // keep their loaded flag untouched, which is how a caller can tell them apart, as the
        // result is true after an abort too.
        if (abort != nullptr && abort->checkForAbort())
            break;
        // Set before the file is opened: it says that the reader had its turn, not that frames
        // were found. A missing page file therefore counts as loaded, without frames.
        if (reader.loaded != nullptr)
            *reader.loaded = true;
        PageFile const file(
            getCaptureFilePath(reader.partition, static_cast<unsigned>(reader.file), m_parameters).getUTF8());
        if (file.ok())
            readChain(file, buffer, reader, oldest, budget);
    }
    return true;
}

bool dvrRecordSource::readFrame(dvrSharedObject<dvrDynamicBuffer<unsigned char>> const& buffer, std::uint32_t& position,
                                char partition, std::int32_t file, std::uint32_t offset, dvrAbortChecker* abort) const
{
    if (!buffer)
        return false;
    // Records are appended at the buffer's present size, so this makes the record start at
    // position. Whatever lay behind position is given up even when the read then fails.
    buffer->setSize(position);
    std::vector<FrameReader::Frame> frames;
    FrameReader reader;
    reader.partition = partition;
    reader.file = file;
    reader.offset = offset;
    reader.frames = &frames;
    if (!readFrames(buffer, {reader}, abort) || frames.empty())
        return false;
    // The chain may have delivered several frames; the first is the one at the requested offset.
    position = frames.front().position;
    return true;
}

// The text form is built from the members, because the arguments have been moved from by then.
// This relies on m_text being declared after the other two.
dvrRecordSource::dvrRecordSource(dvr::UString location, dvr::UString parameters)
    : m_location(std::move(location)), m_parameters(std::move(parameters)), m_text(textForm(m_location, m_parameters))
{
}

void dvrRecordSource::queryStreams(std::set<dvrCameraID>&) const
{
}

void dvrRecordSource::getFrameCache(dvrSharedObject<dvrFrameCache const>& cache) const
{
    dvr::service<dvr::RecordFrameCaches>().findFrameCache(*this, cache);
}

bool dvrRecordSource::operator<(dvrRecordSource const& other) const
{
    return m_text.getUTF8() < other.m_text.getUTF8();
}

bool dvrRecordSource::operator==(dvrRecordSource const& other) const
{
    return m_text.getUTF8() == other.m_text.getUTF8();
}
