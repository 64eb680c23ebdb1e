// Checking frame records and parsing the ones a reply put into the reader's buffer.
#include "records/frame_records.h"

#include "records/frame_link.h"
#include "runtime/dynamic_buffer.h"

#include <wx/log.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <utility>

namespace dvr {

namespace {

// Turns another recorder's reply into frames for the readers that asked, and holds the record
// checks this needs. processRemoteFrames takes the block lengths from the text before the first
// NUL and pairs blocks with readers in order. parseBufferedChain then walks the records of a
// block, testing form and permission before keepFrame hands a frame over. One RecordPermission is
// passed through the whole reply, so its time limit stays fixed and its camera answers are reused.
constexpr std::uint32_t maxPictureSide = 16383;
constexpr std::uint32_t maxAudioRate = 48000;
constexpr std::int32_t maxAudioBits = 32;

// Either sign is enough: the flag, or one of three codec codes for records that lack the flag.
bool isAudio(dvrImageHeader const& header)
{
    if ((header.flags & dvrImageHeader::AUDIO_FRAME) != 0)
        return true;
    for (char const* code : {"PCM6", "MLAW", "ALAW"})
        if (std::memcmp(header.codec.data(), code, header.codec.size()) == 0)
            return true;
    return false;
}

bool isSpace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// The block lengths of the text [begin, end): whole items of an optional sign and decimal digits,
// up to the first item that is something else. A length beyond 64 bits reads as the largest.
std::vector<std::int64_t> blockLengths(char const* begin, char const* end)
{
    std::vector<std::int64_t> lengths;
    char const* at = begin;
    for (;;) {
        while (at != end && isSpace(static_cast<unsigned char>(*at)))
            ++at;
        char const* const itemEnd =
            std::find_if(at, end, [](char c) { return isSpace(static_cast<unsigned char>(c)); });
        if (at == itemEnd)
            return lengths;
        // std::from_chars accepts a minus sign but no plus, so a plus is stepped over here.
        char const* digits = *at == '+' ? at + 1 : at;
        std::int64_t value = 0;
        auto const [stop, error] = std::from_chars(digits, itemEnd, value);
        // An item such as "12x" stops early and ends the list, keeping the lengths before it. A
        // number too large still has its digits consumed, so it passes this test and is clamped
        // below.
        if (stop != itemEnd || digits == itemEnd)
            return lengths;
        if (error == std::errc::result_out_of_range)
            value = *digits == '-' ? INT64_MIN : INT64_MAX;
        else if (error != std::errc())
            return lengths;
        lengths.push_back(value);
        at = itemEnd;
    }
}

} // namespace

// The parameter has been moved from by the time the limit is worked out, so the limit is taken
// from m_device, which must therefore be declared before m_oldest.
RecordPermission::RecordPermission(UString device)
    : m_device(std::move(device)), m_oldest(oldestPermittedSecond(m_device))
{
}

bool RecordPermission::permits(dvrExtendedImageHeader const& extended)
{
    if (!isPermittedRecord(extended, m_oldest))
        return false;
    dvrCameraID const camera = extended.getCameraID();
    auto const known = m_cameras.find(camera);
    if (known != m_cameras.end())
        return known->second;
    // Asked once per camera id; this object keeps the answer, so a change of rights shows only in
    // a new one.
    bool const may = service<FrameReadingServices>().hasCamRights(m_device, camera);
    m_cameras.emplace(camera, may);
    return may;
}

std::optional<std::int64_t> oldestPermittedSecond(UString const& device)
{
    std::optional<int> const permitted = service<FrameReadingServices>().getPermittedSeconds(device);
    if (!permitted)
        return std::nullopt;
    // With the clock at 1000000 and 3600 permitted seconds, the oldest visible second is 996400.
    return static_cast<std::int64_t>(std::time(nullptr)) - *permitted;
}

bool isReadableRecord(dvrImageHeader const& header)
{
    // Parsing steps over headers of fixed size, so a record without an extended header of exactly
    // that size cannot be walked.
    if ((header.flags & dvrImageHeader::EXTENDED) == 0 || header.extHeaderSize != dvrExtendedImageHeader::SIZE ||
        header.length > maxRecordPayload)
        return false;
    // Audio records carry the sample rate in width, where 48000 would fail the picture limit.
    if (isAudio(header)) {
        std::int32_t const bits = header.getAudioBitDepth();
        return bits > 0 && bits <= maxAudioBits && header.width <= maxAudioRate;
    }
    return header.width <= maxPictureSide && header.height <= maxPictureSide;
}

bool isPermittedRecord(dvrExtendedImageHeader const& extended, std::optional<std::int64_t> oldest)
{
    // The limit itself is still permitted: with 996400 as oldest, second 996400 passes and 996399
    // does not.
    return !oldest || extended.timestamp.tv_sec >= *oldest;
}

// Both targets are optional. ok is set with each kept frame, so it stays true when a later record
// of the chain is broken or refused.
void keepFrame(dvrRecordSource::FrameReader const& reader, dvrRecordSource::FrameReader::Frame const& frame)
{
    if (reader.frames != nullptr)
        reader.frames->push_back(frame);
    if (reader.ok != nullptr)
        *reader.ok = true;
}

ChainOutcome parseBufferedChain(dvrDynamicBuffer<unsigned char> const& buffer, std::uint32_t position,
                                std::uint32_t end, dvrRecordSource::FrameReader const& reader,
                                RecordPermission& permission)
{
    constexpr std::uint32_t headersSize = dvrImageHeader::SIZE + dvrExtendedImageHeader::SIZE;
    end = std::min(end, buffer.getSize());
    unsigned char const* const bytes = buffer.getBuffer();
    for (std::uint32_t count = 0; count < dvrRecordSource::MaxFramesPerReader; ++count) {
        // position is compared first because the unsigned subtraction would wrap if it lay beyond
        // end.
        if (position > end || end - position < headersSize)
            return ChainOutcome::Broken;
        dvrImageHeader const header = dvrImageHeader::deserialize(bytes + position);
        if (!isReadableRecord(header) || header.recordSize() > end - position)
            return ChainOutcome::Broken;
        dvrExtendedImageHeader const extended = dvrExtendedImageHeader::deserialize(bytes + position + dvrImageHeader::SIZE);
        // A refused record ends the chain; frames kept before it stay with the reader.
        if (!permission.permits(extended))
            return ChainOutcome::Refused;
        dvrRecordSource::FrameReader::Frame frame;
        frame.position = position;
        // Fits 32 bits, as the size was just found to be no more than end - position. For the same
        // reason the step to the next record cannot pass end.
        frame.recordLength = static_cast<std::uint32_t>(header.recordSize());
        frame.header = header;
        frame.extendedHeader = extended;
        keepFrame(reader, frame);
        if ((header.flags & dvrImageHeader::NEXT_FRAME_FOLLOWS) == 0)
            return ChainOutcome::Whole;
        position += frame.recordLength;
    }
    // Reached when the frame limit is used up while the last record still announces another; that
    // counts as whole.
    return ChainOutcome::Whole;
}

void processRemoteFrames(std::vector<dvrRecordSource::FrameReader> const& readers,
                         dvrDynamicBuffer<unsigned char> const& buffer, std::uint32_t start,
                         RecordPermission& permission)
{
    std::uint32_t const size = buffer.getSize();
    if (start >= size)
        return;
    char const* const text = reinterpret_cast<char const*>(buffer.getBuffer()) + start;
    char const* const nul = static_cast<char const*>(std::memchr(text, '\0', size - start));
    if (nul == nullptr) {
        wxLogError("Reply of %u bytes to a frame read from %s has no block lengths", size - start,
                   permission.device().getUTF8().c_str());
        return;
    }
    std::vector<std::int64_t> const lengths = blockLengths(text, nul);
    // With start 100 and the text "120 80", the NUL is at 106 and the first block begins at 107;
    // the blocks are then 107 to 227 and 227 to 307, ends excluded.
    std::uint32_t blockStart = start + static_cast<std::uint32_t>(nul - text) + 1;
    std::size_t next = 0;
    for (dvrRecordSource::FrameReader const& reader : readers) {
        if (next < lengths.size()) {
            std::int64_t const length = lengths[next++];
            // Compared in 64 bits, so a clamped or negative length fails here before it is
            // narrowed. Returning leaves this reader and those after it without their read mark,
            // because the later block starts are unknown.
            if (length < 0 || length > std::int64_t{size} - blockStart) {
                wxLogError("Reply to a frame read from %s announces a block of %lld bytes where %u are left",
                           permission.device().getUTF8().c_str(), static_cast<long long>(length),
                           size - blockStart);
                return;
            }
            std::uint32_t const blockEnd = blockStart + static_cast<std::uint32_t>(length);
            unsigned char const* const block = buffer.getBuffer() + blockStart;
            // A block of zero bytes only, or an empty one, is not logged although its chain counts
            // as broken.
            bool const zeroesOnly = std::all_of(block, block + length, [](unsigned char c) { return c == 0; });
            if (parseBufferedChain(buffer, blockStart, blockEnd, reader, permission) == ChainOutcome::Broken &&
                !zeroesOnly)
                wxLogError("Reply to a frame read from %s holds no readable record at %c %u %u",
                           permission.device().getUTF8().c_str(), reader.partition,
                           static_cast<unsigned>(reader.file), reader.offset);
            // Moves on by the announced length, not by what was parsed, so a broken block does not
            // shift the ones after it.
            blockStart = blockEnd;
        }
        // Set also for a reader whose block was broken, refused or not announced at all; ok tells
        // whether a frame was kept.
        if (reader.read != nullptr)
            *reader.read = true;
    }
}

} // namespace dvr
