// The recording store's writer: batches of frames into page files, page changes and recycling.
#include "store/file_thread.h"

#include "image/image.h"
#include "objects/error.h"
#include "runtime/statistic.h"
#include "store/file_system.h"
#include "tools/path.h"

#include <wx/filefn.h>
#include <wx/log.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>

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
    while (true) {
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
    std::lock_guard cursor(m_store.m_cursorLock);
    closeOpenGroup();
    handOver();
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
    if (file.write(headers.data(), headers.size(), offset) < 0)
        return -1;
    std::uint32_t left = record.head.length;
    for (std::size_t b = 0; left > 0 && b < blocks.size(); ++b) {
        std::uint32_t const step = std::min(left, dvrFileSystem::s_queueBlockSize);
        if (file.write(blocks[b], step,
                       offset + dvrFileSystem::recordHeaderSize + static_cast<std::uint32_t>(b) *
                                                                       dvrFileSystem::s_queueBlockSize) < 0)
            return -1;
        left -= step;
    }
    if (m_touched.empty() || m_touched.back().getPath() != file.getPath())
        m_touched.push_back(file);
    writtenStatistic() += record.head.length + dvrFileSystem::recordHeaderSize;

    dvrWrittenFrame frame;
    frame.t = record.time;
    frame.bytes = record.head.length;
    frame.flags = record.head.flags;
    std::memcpy(frame.codec, record.head.codec.data(), 4);
    frame.camera = record.camera;
    frame.mountpoint = cursor.currentLetter();
    frame.page = cursor.current.page;
    frame.pointer = offset;
    frame.motionMask = static_cast<std::int64_t>(dvrImage::getSearchArea(record.head.motion.data()));
    std::int32_t const depth = record.head.getAudioBitDepth();
    if (record.camera.getType() == dvr::AUDIO && record.head.width > 0 && depth > 0)
        frame.durationMs = static_cast<std::int32_t>(record.head.length * 8000u / record.head.width /
                                                     static_cast<std::uint32_t>(depth));
    frame.indexed = first;
    m_written.push_back(frame);

    if ((record.head.flags & dvrImageHeader::NEXT_FRAME_FOLLOWS) != 0)
        m_openGroup = OpenRecord{file, offset, record.head};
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
    char statement[1024];
    std::snprintf(statement, sizeof statement, "DELETE FROM Datum WHERE phys_fn = %d AND phys_partition='%c'",
                  int{next.current.page}, letter);
    m_store.enqueueSQL(writerText(statement));
    // A page is written only once no committed row points into it any more.
    if (!m_store.flushDbQueue()) {
        raise("Could not recycle a recording page.", getCaptureFilePath(letter, next.current.page, m_store.m_folder));
        return false;
    }
    m_store.m_cursor = next;
    return true;
}

void dvrFileThread::closeOpenGroup()
{
    if (!m_openGroup)
        return;
    m_openGroup->head.flags &= ~dvrImageHeader::NEXT_FRAME_FOLLOWS;
    std::array<unsigned char, dvrImageHeader::SIZE> bytes{};
    m_openGroup->head.serialize(bytes.data());
    if (m_openGroup->file.write(bytes.data(), bytes.size(), m_openGroup->offset) >= 0) {
        for (auto it = m_written.rbegin(); it != m_written.rend(); ++it)
            if (it->pointer == m_openGroup->offset && it->mountpoint != 0) {
                it->flags = m_openGroup->head.flags;
                break;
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
