// What a frame reader checks of a frame record before it keeps it, and the parsing of records that
// already lie in the reader's buffer: a reply of another recorder to "readframes".
#pragma once

#include "records/record_source.h"

#include "tools/camera_id.h"

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace dvr {

// The largest payload (bytes) of a record a reader takes.
constexpr std::uint32_t maxRecordPayload = 10485760;

// What the calling login may see of one source's records, asked once per read and remembered per
// camera: how far back it may look (FrameReadingServices::getPermittedSeconds) and which cameras'
// recordings it may see (FrameReadingServices::hasCamRights). Made and used by one read on one thread.
class RecordPermission {
public:
    explicit RecordPermission(UString device);

    // Whether the login may see a record with this extended header.
    bool permits(dvrExtendedImageHeader const& extended);
    std::optional<std::int64_t> oldestSecond() const { return m_oldest; }
    UString const& device() const { return m_device; }

private:
    UString m_device;
    std::optional<std::int64_t> m_oldest;
    std::map<dvrCameraID, bool> m_cameras;
};

// The earliest capture second (since 1970) the calling login may see of a source: empty when it may
// see everything, else now minus the permitted seconds (FrameReadingServices::getPermittedSeconds).
std::optional<std::int64_t> oldestPermittedSecond(UString const& device);

// Whether a frame record with this header can be read: the EXTENDED flag with a 32-byte extended
// header, a payload of at most maxRecordPayload bytes, and a picture of at most 16383 x 16383 pixels
// or audio (the AUDIO_FRAME flag or the codec "PCM6", "MLAW" or "ALAW") of at most 48000 samples/s
// and 1 to 32 bits per sample.
bool isReadableRecord(dvrImageHeader const& header);

// Whether a login whose oldest permitted second is oldest may see a record captured at the extended
// header's second.
bool isPermittedRecord(dvrExtendedImageHeader const& extended, std::optional<std::int64_t> oldest);

// Keeps a record for the reader: appended to its list (when it has one) and the reader marked ok.
void keepFrame(dvrRecordSource::FrameReader const& reader, dvrRecordSource::FrameReader::Frame const& frame);

// Parses the chain of records that starts at position of the buffer and must end by end (both byte
// positions, end at most the buffer's size): each record readable, inside the range and permitted,
// followed by the next while it carries NEXT_FRAME_FOLLOWS, at most MaxFramesPerReader. Each record
// is kept (keepFrame). A record that fails a check ends the chain; the ones before it stay.
// The outcome tells how the chain ended: Whole at a record without NEXT_FRAME_FOLLOWS (or the most
// records), Refused at a record the login may not see, Broken at bytes that are no readable record or
// a record cut short by end.
enum class ChainOutcome { Whole, Refused, Broken };
ChainOutcome parseBufferedChain(dvrDynamicBuffer<unsigned char> const& buffer, std::uint32_t position,
                                std::uint32_t end, dvrRecordSource::FrameReader const& reader,
                                RecordPermission& permission);

// Parses a "readframes" reply that starts at the buffer position start and runs to the buffer's size:
// decimal block lengths separated by blanks, a NUL, then the blocks in request order, one per reader.
// Each reader's block is parsed as a chain (parseBufferedChain; the zero bytes after a chain are not
// looked at, and a block of zero bytes only gives no record), and the reader is marked loaded, also
// when the reply has no length left for it. Without the NUL nothing changes (an empty reply among
// them); a negative length or a block that ends beyond the buffer's size stops the parsing there, with
// that reader and the ones after it untouched. A reply without its length text, a length that does
// not fit the reply and a block that holds bytes but no readable record are logged as errors naming
// the source (an empty reply and a block of zero bytes, how a recorder answers a frame it has not,
// are not).
void processRemoteFrames(std::vector<dvrRecordSource::FrameReader> const& readers,
                         dvrDynamicBuffer<unsigned char> const& buffer, std::uint32_t start,
                         RecordPermission& permission);

} // namespace dvr
