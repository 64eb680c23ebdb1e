// Reading frame records out of the local store's page files by partition letter, page and offset.
#include "store/stored_frame_reader.h"

#include "records/damaged_record_report.h"
#include "records/page_file_reader.h"
#include "store/file_system.h"
#include "store/file_system_pointer.h"
#include "store/running_store.h"
#include "text/ustring.h"
#include "tools/abort_checker.h"
#include "tools/image_headers.h"
#include "tools/path.h"
#include "users/dual_authorizer.h"

#include <wx/log.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>
#include <system_error>

namespace dvr {

namespace {

constexpr std::uint32_t maxRecordPayload = 10485760;
constexpr std::uint32_t maxPictureSide = 16383;
constexpr std::uint32_t maxAudioBits = 32;
constexpr std::uint32_t maxAudioRate = 48000;

// Whether the place lies inside the partition table.
bool knownPlace(dvrFileSystemPointer const& table, char letter, std::uint32_t page)
{
    for (int i = 0; i < table.count && i < dvrFileSystemPointer::maxPartitions; ++i) {
        dvrFileSystemData const& partition = table.partitions[static_cast<std::size_t>(i)];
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
    if ((head.flags & dvrImageHeader::AUDIO_FRAME) != 0)
        return head.getAudioBitDepth() > 0 && static_cast<std::uint32_t>(head.getAudioBitDepth()) <= maxAudioBits &&
               head.width <= maxAudioRate;
    return head.width <= maxPictureSide && head.height <= maxPictureSide;
}

} // namespace

struct StoredFrameReader::State {
    dvrFileSystem* store = dvr::runningStore();
    dvrFileSystemPointer table;
    // Records captured before this (s since the epoch) are refused; none when the login has no limit.
    std::optional<std::int64_t> oldest;
    // The page file of the latest read; letter 0 while none was looked for.
    char letter = 0;
    std::uint32_t page = 0;
    dvrPageFileReader file;
};

StoredFrameReader::StoredFrameReader() : m_state(std::make_unique<State>())
{
    if (m_state->store != nullptr)
        m_state->table = m_state->store->getFileSystemPointerCopy();
    boost::optional<int> const permitted = dvr::DualAuthorizer::getPermittedSeconds(dvr::UString());
    if (permitted)
        m_state->oldest = static_cast<std::int64_t>(std::time(nullptr)) - *permitted;
}

StoredFrameReader::~StoredFrameReader() = default;

std::size_t StoredFrameReader::read(char letter, std::uint32_t page, std::uint32_t offset, GrowBuffer const& grow,
                                    std::size_t used, std::size_t limit, dvrAbortChecker* abort,
                                    AcceptRecord const& accept)
{
    using Outcome = dvrPageFileReader::Outcome;
    State& state = *m_state;
    if (state.store == nullptr || !knownPlace(state.table, letter, page))
        return 0;
    dvrPageFileReader& file = state.file;
    if (!file.isOpen() || state.letter != letter || state.page != page) {
        state.letter = letter;
        state.page = page;
        if (!file.open(getCaptureFilePath(letter, page, state.store->getFolder()).getUTF8())) {
            // An index row names the place: a page file that is gone is damage under the index.
            if (file.openError() == ENOENT)
                reportDamagedRecord(file.path(), offset, "no page file");
            else
                wxLogError("[FILESYSTEM] Could not open file %s: %s!", dvr::UString::fromUTF8(file.path()).getWX(),
                           dvr::UString::fromUTF8(std::generic_category().message(file.openError())).getWX());
            return 0;
        }
    }

    std::size_t appended = 0;
    // The places come from index rows, or from the NEXT_FRAME_FOLLOWS flag of the record before: a
    // place that holds no record, or a record cut short, is damage under the index.
    bool cutShort = false;
    dvrPageFileReader::ChainEnd const end =
        file.walkChain(offset, UINT32_MAX, [&](dvrPageFileReader::Headers const& headers) {
            if (abort != nullptr && abort->checkForAbort())
                return false;
            dvrStoredRecord const& record = headers.record;
            if (!servable(record.head))
                return false;
            if (state.oldest && record.extended.timestamp.tv_sec < *state.oldest)
                return false;
            if (accept && !accept(headers.bytes.data() + dvrImageHeader::SIZE))
                return false;
            if (used + appended + record.size > limit || headers.end() > UINT32_MAX)
                return false;
            if (!file.holdsWhole(headers)) {
                cutShort = true;
                return false;
            }
            char* const target = grow(static_cast<std::size_t>(record.size));
            std::memcpy(target, headers.bytes.data(), headers.bytes.size());
            Outcome const payload =
                file.readPayload(headers, reinterpret_cast<unsigned char*>(target) + headers.bytes.size());
            if (payload != Outcome::Record) {
                cutShort = payload == Outcome::CutShort;
                return false;
            }
            appended += static_cast<std::size_t>(record.size);
            return true;
        });
    if (cutShort || end.outcome == Outcome::CutShort)
        reportDamagedRecord(file.path(), end.offset, "record cut short");
    else if (end.outcome == Outcome::NoRecord)
        reportDamagedRecord(file.path(), end.offset, "no record");
    else if (end.outcome == Outcome::ReadError)
        wxLogError("[FILESYSTEM] Could not read file %s: %s!", dvr::UString::fromUTF8(file.path()).getWX(),
                   dvr::UString::fromUTF8(std::generic_category().message(file.readError())).getWX());
    return appended;
}

std::size_t readStoredFrames(char letter, std::uint32_t page, std::uint32_t offset, GrowBuffer const& grow,
                             std::size_t used, std::size_t limit, dvrAbortChecker* abort, AcceptRecord const& accept)
{
    return StoredFrameReader().read(letter, page, offset, grow, used, limit, abort, accept);
}

} // namespace dvr
