// The recording store's writer: batches of frames into page files, page changes and recycling.
#include "store/file_thread.h"

#include "database/recording_index_path.h"
#include "image/image.h"
#include "objects/error.h"
#include "runtime/statistic.h"
#include "store/file_calls.h"
#include "store/file_system.h"
#include "store/store_watchdog.h"
#include "tools/path.h"
#include "tools/steady_clock.h"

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

static_assert(dvrFileThread::gatherBlocks * dvrFileSystem::s_queueBlockSize == dvrFileThread::writeBytes);

// The memory page (bytes) of the page cache.
constexpr std::uint32_t pageSize = 4096;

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
    std::chrono::milliseconds wait(500);
    while (true) {
        watchdog.report(this);
        bool frames = false;
        {
            std::unique_lock queue(m_store.m_queueLock);
            dvrWriteQueue const& queued = m_store.m_mainQueue;
            bool const backlog = !queued.empty();
            m_store.m_queueSignal.wait_for(queue, wait, [&] { return !queued.empty() || m_stop.load(); });
            // Frames that come one at a time are gathered for a moment, so that they go out in fewer
            // and larger writes; frames that came while the writer wrote go at once.
            if (!backlog && !queued.empty() && queued.blockCount() < gatherBlocks && !m_stop.load())
                m_store.m_queueSignal.wait_for(queue, std::chrono::milliseconds(gatherMs),
                                               [&] { return queued.blockCount() >= gatherBlocks || m_stop.load(); });
            frames = !queued.empty();
            if (!frames && m_stop.load()) {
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
        if (frames) {
            std::lock_guard batchLock(m_store.m_batchLock);
            std::vector<dvrWriteQueue::Frame> batch;
            {
                std::lock_guard queue(m_store.m_queueLock);
                batch = takeBatch();
            }
            writeBatch(batch);
            // Staged records point into the batch's blocks: none may outlive it.
            dropStaged();
            // The kernel has the bytes: the blocks go back to the pool before the flush, the ones
            // used last in front, where they are taken again while the processor still holds them.
            std::lock_guard queue(m_store.m_queueLock);
            for (auto frame = batch.rbegin(); frame != batch.rend(); ++frame) {
                m_store.m_freeRecords.push_front(frame->info());
                for (auto block = frame->blocks().rbegin(); block != frame->blocks().rend(); ++block)
                    m_store.m_freeData.push_front(*block);
            }
            if (m_store.m_mainQueue.empty())
                m_store.m_idleSignal.notify_all();
        }
        if (syncDue())
            handOver();
        wait = waitForFrames();
    }
    {
        std::lock_guard cursor(m_store.m_cursorLock);
        closeOpenGroup();
        handOver();
    }
    watchdog.remove(this);
}

bool dvrFileThread::syncDue() const
{
    return m_unsyncedBytes >= syncBytes || (m_syncDue && dvrSteadyClock::now() >= *m_syncDue);
}

std::chrono::milliseconds dvrFileThread::waitForFrames() const
{
    std::chrono::milliseconds const most(500);
    if (!m_syncDue)
        return most;
    auto const left = std::chrono::ceil<std::chrono::milliseconds>(*m_syncDue - dvrSteadyClock::now());
    return std::clamp(left, std::chrono::milliseconds(0), most);
}

std::vector<dvrWriteQueue::Frame> dvrFileThread::takeBatch()
{
    std::vector<dvrWriteQueue::Frame> batch;
    std::uint64_t bytes = 0;
    dvrWriteQueue& queue = m_store.m_mainQueue;
    // A group is never split between batches: its frames are queued together.
    while (!queue.empty() &&
           (bytes < syncBytes ||
            (batch.back().info()->head.flags & dvrImageHeader::NEXT_FRAME_FOLLOWS) != 0)) {
        bytes += queue.front().info()->head.length + dvrFileSystem::recordHeaderSize;
        batch.push_back(std::move(queue.front()));
        queue.pop();
    }
    return batch;
}

void dvrFileThread::writeBatch(std::vector<dvrWriteQueue::Frame>& batch)
{
    dvrFileSystemPointer& cursor = m_store.m_cursor;
    auto const recordBytes = [&](std::size_t k) {
        return std::uint64_t{batch[k].info()->head.length} + dvrFileSystem::recordHeaderSize;
    };
    if (diskFullPause())
        return;
    std::size_t i = 0;
    int retries = 0;
    while (i < batch.size() || !m_staged.empty()) {
        std::size_t end = i;
        std::uint64_t size = 0;
        bool write = i == batch.size() || m_stagedBytes >= writeBytes;
        if (!write) {
            while (true) {
                size += recordBytes(end);
                bool const follows = (batch[end].info()->head.flags & dvrImageHeader::NEXT_FRAME_FOLLOWS) != 0;
                ++end;
                if (!follows || end == batch.size())
                    break;
            }
            // Records are staged on one page only: a group for the next page waits for the write.
            write = !m_staged.empty() &&
                    cursor.current_pos + m_stagedBytes + size + dvrFileSystem::pageMargin > m_store.m_options.fillLimit;
        }
        if (write) {
            if (writeStaged())
                continue;
            std::optional<std::size_t> const next = afterFailedWrite(batch, retries);
            if (!next)
                return;
            i = *next;
            continue;
        }
        if (cursor.currentLetter() == 0) {
            wxLogError("Recording location is not set.");
            raise("Recording location is not set.", {});
            return;
        }
        if (cursor.current_pos + size + dvrFileSystem::pageMargin > m_store.m_options.fillLimit && !changePage())
            return;
        if (pageFile() == nullptr) {
            raise("Could not open recording file.",
                  getCaptureFilePath(cursor.currentLetter(), cursor.current.page, m_store.m_folder));
            if (++retries > 1 || !changePage())
                return;
            continue;
        }
        bool failed = false;
        for (std::size_t k = i; k < end && !failed; ++k) {
            if (!m_staged.empty() && m_stagedBytes + recordBytes(k) > writeBytes && !writeStaged()) {
                failed = true;
                break;
            }
            if (m_staged.empty())
                m_stagedFirst = k;
            stageRecord(*batch[k].info(), batch[k].blocks(), k == i);
        }
        if (!failed) {
            i = end;
            continue;
        }
        std::optional<std::size_t> const next = afterFailedWrite(batch, retries);
        if (!next)
            return;
        i = *next;
    }
}

dvrFile* dvrFileThread::pageFile()
{
    dvrFileSystemPointer const& cursor = m_store.m_cursor;
    char const letter = cursor.currentLetter();
    if (m_pageFile && m_pageFile->ok() && m_pageLetter == letter && m_pagePage == cursor.current.page)
        return &*m_pageFile;
    m_pageFile.reset();
    m_pageLetter = 0;
    if (!m_store.m_folder.empty()) {
        std::string const folder = m_store.m_folder.getUTF8() + "/" + letter;
        if (!wxDirExists(writerText(folder).getWX()))
            wxMkdir(writerText(folder).getWX(), 0777);
    }
    dvr::UString const path = getCaptureFilePath(letter, cursor.current.page, m_store.m_folder);
    struct stat status {};
    bool const made = ::stat(path.getLegacy().c_str(), &status) != 0;
    dvrFile file(path, m_store.m_folder.empty());
    if (!file.ok())
        return nullptr;
    if (made) {
        // A new page file's name reaches the disk before rows name its records: fdatasync alone
        // keeps its bytes, not its folder entry, across a power cut.
        std::string const name = path.getUTF8();
        dvr::service<dvr::StoreFileCalls>().syncFolder(name.substr(0, name.rfind('/')).c_str());
    }
    // Whatever lies behind the cursor is no record a row names (the page's rows went before the
    // writer came onto it, and a start resumes behind the last record it accounts for): cut it off,
    // so that a record torn by a kill ends the file instead of being followed by older bytes that
    // would complete it in a reader's eyes.
    m_pageCut = file.truncate(cursor.current_pos);
    m_writeBackFrom = cursor.current_pos / pageSize * pageSize;
    if (!m_pageCut)
        wxLogWarning("Could not cut %s at %u (%s): its records are written in two steps.", path.getWX(),
                     static_cast<unsigned>(cursor.current_pos), file.getLastError().getWX());
    m_pageFile.emplace(file);
    m_pageLetter = letter;
    m_pagePage = cursor.current.page;
    return &*m_pageFile;
}

void dvrFileThread::stageRecord(dvrFileQueueData& record, std::vector<char*> const& blocks, bool first)
{
    dvrExtendedImageHeader extended;
    extended.type = dvrExtendedImageHeader::TYPE_FRAME_TIME;
    extended.timestamp.tv_sec = record.time.secs();
    extended.timestamp.tv_usec = static_cast<std::int32_t>(record.time.toMilliSeconds() % 1000) * 1000;
    extended.setCameraID(record.camera);
    extended.setNextHeaderSize(0);
    record.head.extHeaderSize = dvrExtendedImageHeader::SIZE;
    record.head.flags |= dvrImageHeader::EXTENDED;

    std::size_t const at = m_stagedHeaders.size();
    m_stagedHeaders.resize(at + dvrFileSystem::recordHeaderSize);
    record.head.serialize(m_stagedHeaders.data() + at);
    extended.serialize(m_stagedHeaders.data() + at + dvrImageHeader::SIZE);
    m_staged.push_back(StagedRecord{m_stagedBytes, record.head.length, &blocks});
    m_stagedBytes += dvrFileSystem::recordHeaderSize + record.head.length;

    dvrFileSystemPointer const& cursor = m_store.m_cursor;
    std::uint32_t const offset = cursor.current_pos + m_staged.back().at;
    m_stagedFrames.push_back(
        describeRecord(record.head, record.time, record.camera, cursor.currentLetter(), cursor.current.page, offset, first));
    m_lastStagedHead = record.head;
}

void dvrFileThread::appendPayload(StagedRecord const& record)
{
    std::uint32_t left = record.length;
    for (std::size_t b = 0; left > 0 && b < record.blocks->size(); ++b) {
        std::uint32_t const step = std::min(left, dvrFileSystem::s_queueBlockSize);
        m_pieces.emplace_back((*record.blocks)[b], step);
        left -= step;
    }
}

bool dvrFileThread::writeStaged()
{
    if (m_staged.empty())
        return true;
    static constexpr std::array<unsigned char, dvrFileSystem::recordHeaderSize> zeros{};
    dvrFileSystemPointer& cursor = m_store.m_cursor;
    std::uint32_t const offset = cursor.current_pos;
    std::uint32_t const size = m_stagedBytes;
    std::uint32_t const lastOffset = m_staged.back().at;
    auto const header = [&](std::size_t r) {
        return std::pair<void const*, std::uint32_t>(m_stagedHeaders.data() + r * dvrFileSystem::recordHeaderSize,
                                                     dvrFileSystem::recordHeaderSize);
    };
    // On a cut page the records go out whole in one call: a write stopped part way by a kill leaves
    // the file ending inside the torn record. Otherwise the payloads go first, with zeros in place of
    // the headers, and the headers after them over their zeros: a process killed during either step
    // leaves no valid header in front of a partly written payload, so the start-up recovery never
    // takes a torn record. That headers' step writes a header together with the payloads up to the
    // next one when these are smaller than rewriteLimit, since one more write call costs more than
    // writing that many bytes again; larger payloads are written once.
    m_pieces.clear();
    for (std::size_t r = 0; r < m_staged.size(); ++r) {
        m_pieces.push_back(m_pageCut ? header(r) : std::pair<void const*, std::uint32_t>(zeros.data(), zeros.size()));
        appendPayload(m_staged[r]);
    }
    bool written = m_pageFile->writePieces(m_pieces, offset) >= 0;
    if (written && !m_pageCut) {
        m_pieces.clear();
        std::uint32_t begin = m_staged.front().at;
        for (std::size_t r = 0; r < m_staged.size() && written; ++r) {
            m_pieces.push_back(header(r));
            bool const last = r + 1 == m_staged.size();
            if (last || m_staged[r].length > rewriteLimit) {
                written = m_pageFile->writePieces(m_pieces, offset + begin) >= 0;
                m_pieces.clear();
                if (!last)
                    begin = m_staged[r + 1].at;
            } else {
                appendPayload(m_staged[r]);
            }
        }
    }
    if (written) {
        dvr::resolveSystemError(writerText("recording"));
        if (m_diskFullRetryAt) {
            wxLogMessage("Recording resumed: %s has room again.", m_pageFile->getPath().getWX());
            m_diskFullRetryAt.reset();
            m_diskFullPause = std::chrono::milliseconds(0);
        }
        // The disk starts on these bytes while the next ones are written; the flush then waits for
        // less. A memory page the next write goes on filling waits for that write.
        std::uint32_t const whole = (offset + size) / pageSize * pageSize;
        if (whole > m_writeBackFrom) {
            m_pageFile->startWriteBack(m_writeBackFrom, whole - m_writeBackFrom);
            m_writeBackFrom = whole;
        }
        cursor.current_pos += size;
        touch(*m_pageFile);
        m_unsyncedBytes += size;
        writtenStatistic() += size;
        m_written.insert(m_written.end(), m_stagedFrames.begin(), m_stagedFrames.end());
        if ((m_lastStagedHead.flags & dvrImageHeader::NEXT_FRAME_FOLLOWS) != 0)
            m_openGroup = OpenRecord{*m_pageFile, m_pageLetter, m_pagePage, offset + lastOffset, m_lastStagedHead};
        else
            m_openGroup.reset();
    } else {
        m_failedFirst = m_stagedFirst;
    }
    dropStaged();
    return written;
}

void dvrFileThread::dropStaged()
{
    m_pieces.clear();
    m_stagedHeaders.clear();
    m_staged.clear();
    m_stagedBytes = 0;
    m_stagedFrames.clear();
}

void dvrFileThread::touch(dvrFile const& file)
{
    if (m_touched.empty() || m_touched.back().getPath() != file.getPath())
        m_touched.push_back(file);
    if (!m_syncDue)
        m_syncDue = dvrSteadyClock::now() + std::chrono::milliseconds(syncIntervalMs);
}

std::optional<std::size_t> dvrFileThread::afterFailedWrite(std::vector<dvrWriteQueue::Frame> const& batch,
                                                           int& retries)
{
    int const code = m_pageFile ? m_pageFile->getLastErrorCode() : 0;
    if (code == ENOSPC || code == EDQUOT) {
        enterDiskFull();
        return std::nullopt;
    }
    if (m_pageFile)
        raise("Failed to write recordings to a file.",
              writerText(m_pageFile->getPath().getUTF8() + ": " + m_pageFile->getLastError().getUTF8()));
    closeOpenGroup();
    if (!changePage())
        return std::nullopt;
    auto const startsGroup = [&](std::size_t k) {
        return k == 0 || (batch[k - 1].info()->head.flags & dvrImageHeader::NEXT_FRAME_FOLLOWS) == 0;
    };
    std::size_t next = m_failedFirst;
    if (startsGroup(next) && ++retries <= 1)
        return next;
    do
        ++next;
    while (next < batch.size() && !startsGroup(next));
    return next;
}

void dvrFileThread::enterDiskFull()
{
    closeOpenGroup();
    auto const now = dvrSteadyClock::now();
    bool const first = !m_diskFullRetryAt;
    std::chrono::milliseconds const start(std::max(1, m_store.m_options.diskFullRetryMs));
    m_diskFullPause = first ? start : std::min<std::chrono::milliseconds>(m_diskFullPause * 2, std::chrono::seconds(30));
    m_diskFullRetryAt = now + m_diskFullPause;
    if (!first)
        return;
    std::string const path = m_pageFile ? m_pageFile->getPath().getUTF8() : std::string();
    std::string const folder = path.substr(0, path.rfind('/') == std::string::npos ? 0 : path.rfind('/'));
    dvrFreeSpaceQuery const& query = m_store.m_options.freeDiskSpace;
    std::optional<std::int64_t> const free = (query ? query : systemFreeSpace)(writerText(folder));
    std::string const details = path + ": " + (free ? std::to_string(*free) : std::string("unknown")) + " bytes free";
    wxLogError("Recording stopped: disk full (%s).", details.c_str());
    raise("Recording stopped: disk full.", writerText(details));
}

bool dvrFileThread::diskFullPause()
{
    return m_diskFullRetryAt && dvrSteadyClock::now() < *m_diskFullRetryAt;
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
    // The page after may be removed from the disk below: no handle is kept on a page left.
    m_pageFile.reset();
    m_pageLetter = 0;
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
    if (dvr::service<dvr::StoreFileCalls>().unlink(path.getLegacy().c_str()) != 0 && errno != ENOENT)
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
        touch(m_openGroup->file);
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
    m_unsyncedBytes = 0;
    m_syncDue.reset();
    if (synced) {
        m_store.m_inserter->insertBatch(m_written, m_store.pointerStatement());
        for (dvrWrittenFrame const& frame : m_written)
            m_store.frameCacheOwner().push(cacheEntry(frame));
    }
    m_written.clear();
}
