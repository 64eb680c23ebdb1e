// The recording store's writer: batches of frames into page files, page changes and recycling.
#include "store/file_thread.h"

#include "database/recording_index_path.h"
#include "image/image.h"
#include "objects/error.h"
#include "runtime/statistic.h"
#include "store/file_system.h"
#include "store/store_watchdog.h"
#include "tools/path.h"

#include <wx/filefn.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <system_error>

namespace {

dvr::UString writerText(std::string const& text)
{
    return dvr::UString::fromUTF8(text);
}

void raise(std::string const& message, dvr::UString const& details)
{
    dvr::systemError(writerText("recording"), writerText(message), details);
}

// Bytes written to page files, frame headers included.
dvr::Statistic& writtenStatistic()
{
    static dvr::Statistic statistic(dvr::US("Recordings written"), dvr::US("B"), 0);
    return statistic;
}

// The frame's entry in the frame-index cache: its place, with the duration set and no codec.
dvrDataIndex cacheEntry(dvrWrittenFrame const& frame)
{
    dvrDataIndex entry(frame.t);
    entry.device = frame.camera.device;
    entry.channel = frame.camera.channel;
    entry.mountpoint = frame.mountpoint;
    entry.page = frame.page;
    entry.pointer = frame.pointer;
    entry.motionMask = frame.motionMask;
    entry.durationMs = frame.durationMs;
    entry.flags = static_cast<std::int32_t>(frame.flags);
    return entry;
}

} // namespace

dvrWrittenFrame describeRecord(dvrImageHeader const& head, dvrTime const& time, dvrCameraID const& camera,
                               char letter, std::uint16_t page, std::uint32_t offset, bool first)
{
    dvrWrittenFrame frame;
    frame.t = time;
    frame.bytes = head.length;
    frame.flags = head.flags;
    std::memcpy(frame.codec, head.codec.data(), 4);
    frame.camera = camera;
    frame.mountpoint = letter;
    frame.page = page;
    frame.pointer = offset;
    frame.motionMask = static_cast<std::int64_t>(dvrImage::getSearchArea(head.motion.data()));
    std::int32_t const depth = head.getAudioBitDepth();
    if (camera.getType() == dvr::AUDIO && head.width > 0 && depth > 0)
        frame.durationMs =
            static_cast<std::int32_t>(head.length * 8000u / head.width / static_cast<std::uint32_t>(depth));
    frame.indexed = first;
    return frame;
}

std::optional<std::int64_t> systemFreeSpace(dvr::UString const& folder)
{
    struct statvfs status {};
    if (::statvfs(folder.getLegacy().c_str(), &status) != 0)
        return std::nullopt;
    return static_cast<std::int64_t>(status.f_bavail) * static_cast<std::int64_t>(status.f_frsize);
}

bool tooLowDiskSpace(char letter, dvr::UString const& databasePath, dvrFreeSpaceQuery const& freeSpace)
{
    std::string const folder = getPathWithParams(dvrPathWithParams::DefaultCaptureFolder, 1,
                                                 writerText(std::string(1, letter)), {}, {})
                                   .getUTF8();
    std::string const database = databasePath.getUTF8();
    std::size_t const slash = database.rfind('/');
    // Only the disk that holds the index database is watched.
    if (slash == std::string::npos || database.substr(0, slash) != folder)
        return false;
    struct stat status {};
    if (::stat(database.c_str(), &status) != 0)
        return false;
    std::optional<std::int64_t> const free = freeSpace(writerText(folder));
    if (!free) {
        wxLogError("Querying disk space or database size failed: %s",
                   std::error_code(errno, std::generic_category()).message().c_str());
        return false;
    }
    std::int64_t const size = static_cast<std::int64_t>(status.st_size);
    wxLogDebug("disk free: %lld MB, database size: %lld MB", static_cast<long long>(*free / 1048576),
               static_cast<long long>(size / 1048576));
    return *free < size + 104857600;
}

dvrFileThread::~dvrFileThread()
{
    stop();
}

void dvrFileThread::start()
{
    if (!m_thread.joinable())
        m_thread = std::thread([this] { entry(); });
}

void dvrFileThread::stop()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard lock(m_store.m_queueLock);
        m_stop = true;
    }
    m_store.m_queueSignal.notify_all();
    m_thread.join();
}

void dvrFileThread::entry()
{
    dvr::StoreWatchdog& watchdog = dvr::service<dvr::StoreWatchdog>();
    watchdog.add(this, dvr::StoreWatchdog::writerTimeoutSeconds, dvr::StoreWatchdog::writerName);
    if (m_store.m_folder.empty())
        deletePagesAhead();
    while (true) {
        watchdog.report(this);
        {
            std::unique_lock queue(m_store.m_queueLock);
            m_store.m_queueSignal.wait_for(queue, std::chrono::milliseconds(500), [&] {
                return !m_store.m_mainQueue.empty() || m_stop.load();
            });
            if (m_store.m_mainQueue.empty()) {
                if (!m_stop.load())
                    continue;
                // Open groups are written before the writer ends.
                if (m_store.m_gopQueues.empty())
                    break;
                for (auto& [camera, gop] : m_store.m_gopQueues)
                    m_store.doFlushGOP(gop);
                m_store.m_gopQueues.clear();
                continue;
            }
        }
        std::lock_guard cursor(m_store.m_cursorLock);
        std::lock_guard batchLock(m_store.m_batchLock);
        std::vector<dvrWriteQueue::Frame> batch;
        {
            std::lock_guard queue(m_store.m_queueLock);
            while (!m_store.m_mainQueue.empty()) {
                batch.push_back(std::move(m_store.m_mainQueue.front()));
                m_store.m_mainQueue.pop();
            }
        }
        writeBatch(batch);
        handOver();
        std::lock_guard queue(m_store.m_queueLock);
        for (dvrWriteQueue::Frame& frame : batch) {
            m_store.m_freeRecords.push_back(frame.info());
            for (char* block : frame.blocks())
                m_store.m_freeData.push_back(block);
        }
    }
    {
        std::lock_guard cursor(m_store.m_cursorLock);
        closeOpenGroup();
        handOver();
    }
    watchdog.remove(this);
}

void dvrFileThread::writeBatch(std::vector<dvrWriteQueue::Frame>& batch)
{
    dvrFileSystemPointer& cursor = m_store.m_cursor;
    std::size_t i = 0;
    int retries = 0;
    while (i < batch.size()) {
        std::size_t end = i;
        std::uint64_t size = 0;
        while (true) {
            size += batch[end].info()->head.length + dvrFileSystem::recordHeaderSize;
            bool const follows = (batch[end].info()->head.flags & dvrImageHeader::NEXT_FRAME_FOLLOWS) != 0;
            ++end;
            if (!follows || end == batch.size())
                break;
        }
        if (cursor.currentLetter() == 0) {
            wxLogError("Recording location is not set.");
            raise("Recording location is not set.", {});
            return;
        }
        if (cursor.current_pos + size + dvrFileSystem::pageMargin > m_store.m_options.fillLimit && !changePage())
            return;
        char const letter = cursor.currentLetter();
        if (!m_store.m_folder.empty()) {
            std::string const folder = m_store.m_folder.getUTF8() + "/" + letter;
            if (!wxDirExists(writerText(folder).getWX()))
                wxMkdir(writerText(folder).getWX(), 0777);
        }
        dvr::UString const path = getCaptureFilePath(letter, cursor.current.page, m_store.m_folder);
        dvrFile file(path, m_store.m_folder.empty());
        if (!file.ok()) {
            raise("Could not open recording file.", path);
            if (++retries > 1 || !changePage())
                return;
            continue;
        }
        bool restart = false;
        for (std::size_t k = i; k < end; ++k) {
            std::int32_t const written =
                writeFrameWithHeaders(file, *batch[k].info(), batch[k].blocks(), k == i);
            if (written >= 0) {
                dvr::resolveSystemError(writerText("recording"));
                cursor.current_pos += static_cast<std::uint32_t>(written);
                continue;
            }
            raise("Failed to write recordings to a file.",
                  writerText(path.getUTF8() + ": " + file.getLastError().getUTF8()));
            closeOpenGroup();
            if (!changePage())
                return;
            restart = k == i && ++retries <= 1;
            break;
        }
        if (!restart)
            i = end;
    }
}

std::int32_t dvrFileThread::writeFrameWithHeaders(dvrFile& file, dvrFileQueueData& record,
                                                  std::vector<char*> const& blocks, bool first)
{
    dvrExtendedImageHeader extended;
    extended.type = dvrExtendedImageHeader::TYPE_FRAME_TIME;
    extended.timestamp.tv_sec = record.time.secs();
    extended.timestamp.tv_usec = static_cast<std::int32_t>(record.time.toMilliSeconds() % 1000) * 1000;
    extended.setCameraID(record.camera);
    extended.setNextHeaderSize(0);
    record.head.extHeaderSize = dvrExtendedImageHeader::SIZE;
    record.head.flags |= dvrImageHeader::EXTENDED;

    std::array<unsigned char, dvrFileSystem::recordHeaderSize> headers{};
    record.head.serialize(headers.data());
    extended.serialize(headers.data() + dvrImageHeader::SIZE);
    dvrFileSystemPointer const& cursor = m_store.m_cursor;
    std::uint32_t const offset = cursor.current_pos;
    // The payload goes first and the headers last: a process killed in between leaves no valid header
    // in front of a partly written payload, so the start-up recovery never takes a torn record.
    std::vector<std::pair<void const*, std::uint32_t>> pieces;
    std::uint32_t left = record.head.length;
    for (std::size_t b = 0; left > 0 && b < blocks.size(); ++b) {
        std::uint32_t const step = std::min(left, dvrFileSystem::s_queueBlockSize);
        pieces.emplace_back(blocks[b], step);
        left -= step;
    }
    if (file.writePieces(pieces, offset + dvrFileSystem::recordHeaderSize) < 0 ||
        file.write(headers.data(), headers.size(), offset) < 0)
        return -1;
    if (m_touched.empty() || m_touched.back().getPath() != file.getPath())
        m_touched.push_back(file);
    writtenStatistic() += record.head.length + dvrFileSystem::recordHeaderSize;

    m_written.push_back(
        describeRecord(record.head, record.time, record.camera, cursor.currentLetter(), cursor.current.page, offset, first));

    if ((record.head.flags & dvrImageHeader::NEXT_FRAME_FOLLOWS) != 0)
        m_openGroup = OpenRecord{file, cursor.currentLetter(), cursor.current.page, offset, record.head};
    else
        m_openGroup.reset();
    return static_cast<std::int32_t>(record.head.length + dvrFileSystem::recordHeaderSize);
}

bool dvrFileThread::changePage()
{
    closeOpenGroup();
    handOver();
    dvrFileSystemPointer const next = nextFS(m_store.m_cursor);
    char const letter = next.currentLetter();
    if (letter == 0)
        return false;
    // The stored position moves onto the new page with the deletion, so that the recovery at start
    // looks for records written after a crash on the page they are on.
    m_store.enqueueSQL(dvrFileSystem::pointerStatement(next));
    // A page is written only once no committed row points into it any more. Its rows were normally
    // deleted when the cursor came onto the page before, so that the writer need not wait for the
    // index here, where frames keep arriving.
    bool const free = m_recycledAhead && m_recycledAhead->letter == letter &&
                      m_recycledAhead->page == next.current.page &&
                      m_store.m_inserter->isCommitted(m_recycledAhead->cycle);
    m_recycledAhead.reset();
    if (!free && !deletePage(next, false)) {
        raise("Could not recycle a recording page.", getCaptureFilePath(letter, next.current.page, m_store.m_folder));
        return false;
    }
    m_store.m_cursor = next;
    dvrFileSystemPointer const after = nextFS(next);
    if (after.current == next.current)
        return true;
    if (m_store.m_folder.empty() && diskSpaceLow(letter))
        deletePage(after, true);
    // In a ring of two pages the page after is the one just filled: its rows stay until it is reached.
    if (nextFS(after).current == next.current)
        return true;
    char statement[1024];
    std::snprintf(statement, sizeof statement, "DELETE FROM Datum WHERE phys_fn = %d AND phys_partition='%c'",
                  int{after.current.page}, after.currentLetter());
    m_store.enqueueSQL(writerText(statement));
    m_recycledAhead = RecycledAhead{after.currentLetter(), after.current.page, m_store.m_inserter->nextCycle()};
    return true;
}

void dvrFileThread::deletePagesAhead()
{
    std::lock_guard cursor(m_store.m_cursorLock);
    dvrFileSystemPointer page = nextFS(m_store.m_cursor);
    // The page being written is never among them, in a store of fewer than four pages either.
    for (int i = 0; i < 3 && !m_stop.load() && !(page.current == m_store.m_cursor.current) &&
                    diskSpaceLow(m_store.m_cursor.currentLetter());
         ++i) {
        wxLogWarning(wxGetTranslation("Disk space too low; deleting recording page."));
        deletePage(page, true);
        page = nextFS(page);
    }
}

bool dvrFileThread::deletePage(dvrFileSystemPointer const& page, bool physically)
{
    char const letter = page.currentLetter();
    if (letter == 0)
        return false;
    char statement[1024];
    std::snprintf(statement, sizeof statement, "DELETE FROM Datum WHERE phys_fn = %d AND phys_partition='%c'",
                  int{page.current.page}, letter);
    m_store.enqueueSQL(writerText(statement));
    if (!m_store.flushDbQueue())
        return false;
    if (!physically)
        return true;
    dvr::UString const path = getCaptureFilePath(letter, page.current.page, m_store.m_folder);
    wxLogMessage("Physically deleting page (%d), %s", int{page.current.page}, path.getWX());
    if (std::remove(path.getLegacy().c_str()) != 0 && errno != ENOENT)
        wxLogError(wxGetTranslation("Could not delete %s: %s"), path.getWX(),
                   std::error_code(errno, std::generic_category()).message().c_str());
    return true;
}

bool dvrFileThread::diskSpaceLow(char letter) const
{
    dvrFreeSpaceQuery const& query = m_store.m_options.freeDiskSpace;
    return tooLowDiskSpace(letter, dvr::RecordingIndexPath::instance().get(), query ? query : systemFreeSpace);
}

void dvrFileThread::closeOpenGroup()
{
    if (!m_openGroup)
        return;
    m_openGroup->head.flags &= ~dvrImageHeader::NEXT_FRAME_FOLLOWS;
    std::array<unsigned char, dvrImageHeader::SIZE> bytes{};
    m_openGroup->head.serialize(bytes.data());
    if (m_openGroup->file.write(bytes.data(), bytes.size(), m_openGroup->offset) >= 0) {
        bool pending = false;
        for (auto it = m_written.rbegin(); it != m_written.rend(); ++it)
            if (it->pointer == m_openGroup->offset && it->mountpoint != 0) {
                it->flags = m_openGroup->head.flags;
                pending = true;
                break;
            }
        if (!pending) {
            // Its row went to the inserter with an earlier batch: once that is committed (the inserter
            // runs queued statements before new rows), the row is corrected too.
            m_store.flushDbQueue();
            char statement[256];
            std::snprintf(statement, sizeof statement,
                          "UPDATE Datum SET flags = %u WHERE phys_partition = '%c' AND phys_fn = %u AND phys_offset = %u",
                          m_openGroup->head.flags, m_openGroup->letter, unsigned{m_openGroup->page},
                          m_openGroup->offset);
            m_store.enqueueSQL(writerText(statement));
        }
        if (m_touched.empty() || m_touched.back().getPath() != m_openGroup->file.getPath())
            m_touched.push_back(m_openGroup->file);
    }
    m_openGroup.reset();
}

void dvrFileThread::handOver()
{
    bool synced = true;
    for (dvrFile& file : m_touched)
        if (!file.sync()) {
            raise("Failed to write recordings to a file.",
                  writerText(file.getPath().getUTF8() + ": " + file.getLastError().getUTF8()));
            synced = false;
        }
    m_touched.clear();
    if (synced) {
        m_store.m_inserter->insertBatch(m_written, m_store.pointerStatement());
        for (dvrWrittenFrame const& frame : m_written)
            m_store.frameCacheOwner().push(cacheEntry(frame));
    }
    m_written.clear();
}
