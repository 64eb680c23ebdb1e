// Record sources: their text form and ordering, and reading frame records out of local page files.
#include "records/record_source.h"

#include "records/damaged_record_report.h"
#include "records/frame_records.h"
#include "records/page_file_reader.h"
#include "records/record_frame_caches.h"
#include "records/record_indexes.h"
#include "runtime/dynamic_buffer.h"
#include "runtime/shared_object.h"
#include "tools/abort_checker.h"
#include "tools/camera_id.h"
#include "tools/path.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <cstring>
#include <optional>
#include <string>
#include <utility>

namespace {

dvr::UString textForm(dvr::UString const& device, dvr::UString const& path)
{
    std::string text;
    if (!device.empty())
        text = device.getUTF8() + ":";
    text += path.getUTF8() + "/index.db";
    return dvr::UString::fromUTF8(text);
}

bool isPartitionLetter(char letter)
{
    return (letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z');
}

// Reads the chain of records of one reader into the buffer; appends to budget what it used.
void readChain(dvrPageFileReader& file, dvrDynamicBuffer<unsigned char>& buffer,
               dvrRecordSource::FrameReader const& reader, dvr::RecordPermission& permission, std::uint64_t& budget)
{
    using Outcome = dvrPageFileReader::Outcome;
    bool first = true;
    dvrPageFileReader::ChainEnd const end = file.walkChain(
        reader.offset, dvrRecordSource::MaxFramesPerReader, [&](dvrPageFileReader::Headers const& headers) {
            dvrStoredRecord const& stored = headers.record;
            if (first && reader.timeMs && stored.timeMs != *reader.timeMs) {
                dvr::reportDamagedRecord(file.path(), headers.offset,
                                         "record of capture time " + std::to_string(stored.timeMs) +
                                             " ms where its index row says " + std::to_string(*reader.timeMs) +
                                             " ms");
                return false;
            }
            first = false;
            if (!dvr::isReadableRecord(stored.head)) {
                dvr::reportDamagedRecord(file.path(), headers.offset, "record beyond the readable limits");
                return false;
            }
            if (budget + stored.size > dvrRecordSource::MaxBytesPerCall || !permission.permits(stored.extended))
                return false;
            auto const length = static_cast<std::uint32_t>(stored.size);
            std::uint32_t const position = buffer.getSize();
            buffer.reserve(position + length);
            std::memcpy(buffer.getBuffer() + position, headers.bytes.data(), headers.bytes.size());
            if (file.readPayload(headers, buffer.getBuffer() + position + headers.bytes.size()) != Outcome::Record) {
                dvr::reportDamagedRecord(file.path(), headers.offset, "record cut short");
                return false;
            }
            buffer.setSize(position + length);
            budget += length;
            dvrRecordSource::FrameReader::Frame frame;
            frame.position = position;
            frame.recordLength = length;
            frame.header = stored.head;
            frame.extendedHeader = stored.extended;
            dvr::keepFrame(reader, frame);
            return true;
        });
    // The offset came from an index row or from the record before it: no record there means the page
    // file was cut short, zeroed or overwritten under the index.
    if (end.outcome == Outcome::NoRecord)
        dvr::reportDamagedRecord(file.path(), end.offset, "no record");
    else if (end.outcome != Outcome::Record)
        dvr::reportDamagedRecord(file.path(), end.offset, "record cut short");
}

} // namespace

dvrTime dvrRecordSource::FrameReader::Frame::captureTime() const
{
    return dvrTime::convertMillis(std::int64_t{extendedHeader.timestamp.tv_sec} * 1000 + extendedHeader.timestamp.tv_usec / 1000);
}

bool dvrRecordSource::readFrames(dvrSharedObject<dvrDynamicBuffer<unsigned char>> const& buffer,
                                 std::vector<FrameReader> const& readers, dvrAbortChecker* abort) const
{
    if (readers.empty())
        return true;
    if (!buffer)
        return false;
    return m_device.empty() ? readLocalFrames(*buffer, readers, abort) : readRemoteFrames(*buffer, readers, abort);
}

bool dvrRecordSource::readLocalFrames(dvrDynamicBuffer<unsigned char>& buffer, std::vector<FrameReader> const& readers,
                                      dvrAbortChecker* abort) const
{
    dvr::RecordPermission permission(m_device);
    std::uint64_t budget = 0;
    bool opened = true;
    // Readers of one page file in a row share its opening.
    dvrPageFileReader file;
    for (FrameReader const& reader : readers) {
        if (abort != nullptr && abort->checkForAbort())
            break;
        if (reader.read != nullptr)
            *reader.read = true;
        // The letter becomes a folder name: anything else would name another place.
        if (!isPartitionLetter(reader.partition)) {
            wxLogError("Frame read at partition %d, page file %u, offset %u: the partition is no letter",
                       static_cast<int>(static_cast<unsigned char>(reader.partition)),
                       static_cast<unsigned>(reader.file), reader.offset);
            if (reader.ok != nullptr)
                *reader.ok = false;
            opened = false;
            continue;
        }
        std::string const path = getFileName(reader.partition, static_cast<std::uint32_t>(reader.file)).getUTF8();
        if (!file.open(path)) {
            wxLogError(_("[FILESYSTEM] Could not open file %s: %s!"), path.c_str(), std::strerror(file.openError()));
            if (reader.ok != nullptr)
                *reader.ok = false;
            opened = false;
            continue;
        }
        if (abort != nullptr && abort->checkForAbort()) {
            if (reader.read != nullptr)
                *reader.read = false;
            if (reader.ok != nullptr)
                *reader.ok = false;
            break;
        }
        readChain(file, buffer, reader, permission, budget);
    }
    return opened;
}

bool dvrRecordSource::readFrame(dvrSharedObject<dvrDynamicBuffer<unsigned char>> const& buffer, std::uint32_t& position,
                                char partition, std::int32_t file, std::uint32_t offset, dvrAbortChecker* abort) const
{
    if (!buffer)
        return false;
    buffer->setSize(position);
    std::vector<FrameReader::Frame> frames;
    FrameReader reader;
    reader.partition = partition;
    reader.file = file;
    reader.offset = offset;
    reader.frames = &frames;
    if (!readFrames(buffer, {reader}, abort) || frames.empty())
        return false;
    position = frames.front().position;
    return true;
}

dvrRecordSource::dvrRecordSource(dvr::UString device, dvr::UString path)
    : m_device(std::move(device)), m_path(std::move(path)), m_text(textForm(m_device, m_path))
{
}

dvr::UString dvrRecordSource::getFileName(char partition, std::uint32_t fileNumber) const
{
    return getCaptureFilePath(partition, fileNumber, m_path);
}

void dvrRecordSource::queryStreams(std::set<dvrCameraID>& streams) const
{
    dvr::service<dvr::RecordIndexes>().queryStreams(*this, streams);
}

void dvrRecordSource::queryCameras(std::set<dvrCameraID>& cameras) const
{
    std::set<dvrCameraID> streams;
    queryStreams(streams);
    for (dvrCameraID const& stream : streams)
        cameras.insert(stream.createIdOfType(dvr::MediaType::VIDEO, 0));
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
