// Reading frame records out of the local store's page files by partition letter, page and offset.
#include "server/stored_frame_reader.h"

#include "store/file.h"
#include "store/file_system.h"
#include "store/file_system_pointer.h"
#include "text/ustring.h"
#include "tools/abort_checker.h"
#include "tools/damaged_record_report.h"
#include "tools/image_headers.h"
#include "tools/path.h"
#include "tools/stored_record.h"
#include "users/dual_authorizer.h"

#include <wx/log.h>

#include <array>
#include <cstring>
#include <ctime>
#include <optional>

namespace dvr {

namespace {

// Checked before the buffer grows, since the length comes from the page file: 10485760 is 10 *
// 1024 * 1024 bytes, and one byte more ends the read.
constexpr std::uint32_t maxRecordPayload = 10485760;
constexpr std::uint32_t maxPictureSide = 16383;
constexpr std::uint32_t maxAudioBits = 32;
constexpr std::uint32_t maxAudioRate = 48000;

// Whether the place lies inside the partition table.
bool knownPlace(dvrFileSystemPointer const& table, char letter, std::uint32_t page)
{
    // Bounded by the array size as well as by count, so a count larger than the table cannot index
    // past its end.
    for (int i = 0; i < table.count && i < dvrFileSystemPointer::maxPartitions; ++i) {
        dvrFileSystemData const& partition = table.partitions[static_cast<std::size_t>(i)];
        // Letter 0 marks an entry that never matches, even when letter 0 is asked for. The first
        // entry with the letter decides: with 100 pages, page 99 is known and page 100 is not.
        if (partition.letter != 0 && partition.letter == letter)
            return page < partition.pages;
    }
    return false;
}

// What this reader serves beyond what the store takes for a record (dvrStoredRecord::plausible).
bool servable(dvrImageHeader const& head)
{
    if (head.length > maxRecordPayload)
        return false;
    // For audio records width holds the sample rate, so the picture limits must not be applied to
    // them.
    if ((head.flags & dvrImageHeader::AUDIO_FRAME) != 0)
        return head.getAudioBitDepth() > 0 && static_cast<std::uint32_t>(head.getAudioBitDepth()) <= maxAudioBits &&
               head.width <= maxAudioRate;
    return head.width <= maxPictureSide && head.height <= maxPictureSide;
}

} // namespace

// Kept between reads: the table copy and the time limit are fixed at construction, while the open
// page file changes with the place asked for.
struct StoredFrameReader::State {
    dvrFileSystem* store = g_filesystem;
    dvrFileSystemPointer table;
    // Records captured before this (s since the epoch) are refused; none when the login has no limit.
    std::optional<std::int64_t> oldest;
    // The page file of the latest read; letter 0 while none is open.
    char letter = 0;
    std::uint32_t page = 0;
    dvr::UString path;
    std::unique_ptr<dvrFile> file;
};

StoredFrameReader::StoredFrameReader() : m_state(std::make_unique<State>())
{
    if (m_state->store != nullptr)
        m_state->table = m_state->store->getFileSystemPointerCopy();
    boost::optional<int> const permitted = dvr::DualAuthorizer::getPermittedSeconds(dvr::UString());
    // An absolute second, worked out once: with 3600 permitted seconds at time 1000000 the limit
    // is 996400, so a record of second 996400 is still served and one of 996399 is not. It does
    // not move while the reader lives.
    if (permitted)
        m_state->oldest = static_cast<std::int64_t>(std::time(nullptr)) - *permitted;
}

StoredFrameReader::~StoredFrameReader() = default;

// Appends the record at offset and those chained behind it, and returns the bytes of the complete
// ones. Any stop keeps the records already appended. The result can be less than what grow was
// asked for, because a payload that fails to read comes after its grow call; callers must go by
// the result.
std::size_t StoredFrameReader::read(char letter, std::uint32_t page, std::uint32_t offset, GrowBuffer const& grow,
                                    std::size_t used, std::size_t limit, dvrAbortChecker* abort,
                                    AcceptRecord const& accept)
{
    State& state = *m_state;
    if (state.store == nullptr || !knownPlace(state.table, letter, page))
        return 0;
    if (!state.file || state.letter != letter || state.page != page) {
        state.path = getCaptureFilePath(letter, page, state.store->getFolder());
        state.file = std::make_unique<dvrFile>(state.path, false);
        state.letter = letter;
        state.page = page;
    }
    dvrFile& file = *state.file;

    std::size_t appended = 0;
    // 64 bits wide, so the sums below cannot wrap before they are compared with UINT32_MAX; the
    // casts for file.read rely on those checks.
    std::uint64_t position = offset;
    for (;;) {
        if (abort != nullptr && abort->checkForAbort())
            break;
        if (position + dvrImageHeader::SIZE + dvrExtendedImageHeader::SIZE > UINT32_MAX)
            break;
        std::array<unsigned char, dvrImageHeader::SIZE + dvrExtendedImageHeader::SIZE> headers{};
        std::int32_t const got =
            file.read(headers.data(), static_cast<std::uint32_t>(headers.size()), static_cast<std::uint32_t>(position));
        if (got < 0) {
            wxLogError("[FILESYSTEM] Could not open file %s: %s!", state.path.getWX(), file.getLastError().getWX());
            break;
        }
        // The place was named by an index row, or promised by the record before it: finding no
        // record there means the page file was cut short, zeroed or overwritten under the index.
        if (static_cast<std::size_t>(got) != headers.size()) {
            reportDamagedRecord(state.path.getUTF8(), position, "record cut short");
            break;
        }
        if (!dvrStoredRecord::plausible(headers.data(), position, UINT64_MAX)) {
            reportDamagedRecord(state.path.getUTF8(), position, "no record");
            break;
        }
        dvrImageHeader const head = dvrImageHeader::deserialize(headers.data());
        if (!servable(head))
            break;
        dvrExtendedImageHeader const extended =
            dvrExtendedImageHeader::deserialize(headers.data() + dvrImageHeader::SIZE);
        // Tested before accept and grow, so nothing of a refused record reaches the caller.
        if (state.oldest && extended.timestamp.tv_sec < *state.oldest)
            break;
        // Gets the raw extended header before the payload is read. A refusal ends the whole chain;
        // it does not skip to the next record.
        if (accept && !accept(headers.data() + dvrImageHeader::SIZE))
            break;
        std::uint64_t const recordSize = headers.size() + head.length;
        // Filling the limit exactly is allowed: with used + appended at 100 and a limit of 1000, a
        // record of 900 bytes fits and one of 901 stops the read.
        if (used + appended + recordSize > limit || position + recordSize > UINT32_MAX)
            break;

        char* const target = grow(static_cast<std::size_t>(recordSize));
        std::memcpy(target, headers.data(), headers.size());
        std::int32_t const payload =
            file.read(target + headers.size(), head.length, static_cast<std::uint32_t>(position + headers.size()));
        // The negative case is tested first, as the cast would turn it into a large length.
        // Leaving here skips the update of appended, so the partial record is not counted.
        if (payload < 0 || static_cast<std::uint32_t>(payload) != head.length) {
            if (payload >= 0)
                reportDamagedRecord(state.path.getUTF8(), position, "record cut short");
            break;
        }
        appended += static_cast<std::size_t>(recordSize);
        position += recordSize;
        if ((head.flags & dvrImageHeader::NEXT_FRAME_FOLLOWS) == 0)
            break;
    }
    return appended;
}

// Builds a new reader for each call, so the table copy, the time limit and the file opening are
// repeated; for several reads one StoredFrameReader spares that.
std::size_t readStoredFrames(char letter, std::uint32_t page, std::uint32_t offset, GrowBuffer const& grow,
                             std::size_t used, std::size_t limit, dvrAbortChecker* abort, AcceptRecord const& accept)
{
    return StoredFrameReader().read(letter, page, offset, grow, used, limit, abort, accept);
}

} // namespace dvr
