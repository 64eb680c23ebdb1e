// Preparing a clip transfer: the camera's index rows of a time range and the frame records they point
// at, checked against the recording store's partitions.
#include "server/backup_transfer.h"

#include "database/db_sql.h"
#include "database/record_search_query.h"
#include "devices/camera.h"
#include "records/page_file_reader.h"
#include "server/server_thread.h"
#include "store/file_system.h"
#include "store/file_system_pointer.h"
#include "store/running_store.h"
#include "tools/image_headers.h"
#include "tools/path.h"

#include <wx/log.h>

#include <array>
#include <limits>
#include <vector>

namespace {

constexpr std::uint32_t headersSize = dvrImageHeader::SIZE + dvrExtendedImageHeader::SIZE;
static_assert(headersSize == 252);

std::int32_t clampSeconds(long seconds)
{
    if (seconds < 0)
        return 0;
    return static_cast<std::int32_t>(std::min<long>(seconds, std::numeric_limits<std::int32_t>::max() - 1));
}

// The row's place as the store's table names it: its letter (as the table spells it) when the row's
// partition is one letter of the table and its page number one of that partition's pages.
std::optional<char> checkedPlace(dvrDatum const& row, dvrFileSystemPointer const& spaces)
{
    if (row.phys_partition[0] == 0 || row.phys_partition[1] != 0 || row.phys_fn < 0 || row.phys_offset < 0)
        return std::nullopt;
    char const letter = row.phys_partition[0];
    for (std::int32_t i = 0; i < spaces.count && i < dvrFileSystemPointer::maxPartitions; ++i) {
        dvrFileSystemData const& partition = spaces.partitions[static_cast<std::size_t>(i)];
        if (partition.letter != 0 && partition.letter == letter)
            return static_cast<std::uint32_t>(row.phys_fn) < partition.pages ? std::optional(letter) : std::nullopt;
    }
    return std::nullopt;
}

dvr::UString codecText(std::array<char, 4> const& codec)
{
    std::string text;
    for (char const c : codec) {
        if (c == 0)
            break;
        text.push_back(c);
    }
    return dvr::UString::fromUTF8(text);
}

} // namespace

dvrSharedObject<dvrBackupTransfer> dvr::buildBackupTransfer(dvrCameraID const& camera, long start, long end,
                                                            std::optional<dvrFileSystemPointer> const& spaces,
                                                            dvr::UString const& root)
{
    std::deque<dvrDatum> rows;
    {
        dvrSharedObject<dvrDB_sql> const db =
            dvrDB_sql::doCreate(dvrDBPurpose::Index, dvr::UString(SQLITE3_DATABASE_TYPE), dvr::UString(), true, false);
        if (!db) {
            wxLogError("DB initialization failed.");
            return {};
        }
        dvrRecordSearch search;
        search.begin = dvrTime(clampSeconds(start), 0);
        search.end = dvrTime(clampSeconds(end) + 1, 0);
        search.getCameras()[camera] = dvrRecordSearch::SearchArea();
        dvrDBDatumQuery range(search, FORWARD);
        if (db->executeQuery(range))
            rows = std::move(range.m_data);
        dvrDBKeyframeQuery leadIn(camera, dvrTime(0, 0), search.begin);
        if (db->executeQuery(leadIn))
            rows.insert(rows.begin(), leadIn.m_data.begin(), leadIn.m_data.end());
    }

    dvrSharedObject<dvrBackupTransfer> const transfer(new dvrBackupTransfer);
    transfer->root = root;
    bool waitForKeyframe = true;
    unsigned refusedRows = 0;
    // Opened read-only, so a transfer never makes a missing page file.
    dvrPageFileReader file;
    std::uint64_t total = 0;
    for (dvrDatum const& row : rows) {
        std::optional<char> const letter = spaces ? checkedPlace(row, *spaces) : std::nullopt;
        if (!letter) {
            ++refusedRows;
            waitForKeyframe = true;
            continue;
        }
        if (!file.open(getCaptureFilePath(*letter, static_cast<unsigned>(row.phys_fn), root).getUTF8())) {
            waitForKeyframe = true;
            continue;
        }
        dvrPageFileReader::ChainEnd const chainEnd = file.walkChain(
            static_cast<std::uint32_t>(row.phys_offset), UINT32_MAX, [&](dvrPageFileReader::Headers const& headers) {
                dvrStoredRecord const& record = headers.record;
                if (headers.end() > std::numeric_limits<std::uint32_t>::max() || !file.holdsWhole(headers)) {
                    waitForKeyframe = true;
                    return false;
                }
                if (waitForKeyframe && (record.head.flags & dvrImageHeader::KEY) == 0)
                    return false;
                dvrBackupTransferUnit unit;
                unit.seconds = record.extended.timestamp.tv_sec;
                unit.milliseconds = record.extended.timestamp.tv_usec / 1000;
                unit.size = headersSize + record.head.length;
                unit.codec = codecText(record.head.codec);
                unit.partition = dvr::UString::fromUTF8(std::string(1, *letter));
                unit.fileNumber = row.phys_fn;
                unit.offset = static_cast<std::uint32_t>(headers.offset);
                if (start <= unit.seconds && unit.seconds <= end) {
                    total += unit.size;
                    transfer->units.push_back(unit);
                }
                waitForKeyframe = false;
                return true;
            });
        if (chainEnd.outcome != dvrPageFileReader::Outcome::Record)
            waitForKeyframe = true;
    }
    if (refusedRows > 0)
        wxLogWarning("[SERVER] Clip transfer: %u index row(s) outside the recording spaces passed over", refusedRows);
    transfer->total = total;
    return transfer;
}

dvrSharedObject<dvrBackupTransfer> dvrConnectionTransfer::prepare(dvrCamera* camera, long start, long end)
{
    if (camera == nullptr)
        return {};
    std::optional<dvrFileSystemPointer> spaces;
    dvr::UString root;
    if (dvrFileSystem* const store = dvr::runningStore()) {
        spaces = store->getFileSystemPointerCopy();
        root = store->getFolder();
    }
    dvrSharedObject<dvrBackupTransfer> const transfer =
        dvr::buildBackupTransfer(camera->getRecordID(), start, end, spaces, root);
    if (transfer) {
        transfer->camera = camera->getName();
        std::lock_guard guard(transferLock);
        this->transfer = transfer;
    }
    return transfer;
}

std::optional<dvrBackupTransferUnit> dvrBackupTransfer::takeUnit()
{
    std::lock_guard guard(unitLock);
    if (units.empty())
        return std::nullopt;
    dvrBackupTransferUnit unit = std::move(units.front());
    units.pop_front();
    return unit;
}

dvrSharedObject<dvrBackupTransfer> dvrConnectionTransfer::current() const
{
    std::lock_guard guard(transferLock);
    return transfer;
}
