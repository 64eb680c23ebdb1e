// What a frame reader checks of a frame record before it keeps it, and the parsing of records that
// already lie in the reader's buffer: a reply of another recorder to "readframes".
#pragma once

#include "records/record_source.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace dvr {

// The earliest capture second (since 1970) the calling login may see of a source: empty when it may
// see everything, else now minus the permitted seconds (FrameReadingServices::getPermittedSeconds).
std::optional<std::int64_t> oldestPermittedSecond(UString const& device);

// Whether a frame record with this header can be read: a valid header (dvrImageHeader::isValid: a
// payload of 1 to dvrImageHeader::MAX_LENGTH bytes, the 32-byte extended header) describing a picture
// of at most 16383 x 16383 pixels, or audio (the AUDIO_FRAME flag or the codec "PCM6", "MLAW" or
// "ALAW") of at most 48000 samples/s and 32 bits per sample.
bool isReadableRecord(dvrImageHeader const& header);

// Whether the login may see a record captured at the extended header's second.
bool isPermittedRecord(dvrExtendedImageHeader const& extended, std::optional<std::int64_t> oldest);

// Keeps a record for the reader: appended to its list (when it has one) and the reader marked valid.
void keepFrame(dvrRecordSource::FrameReader const& reader, dvrRecordSource::FrameReader::Frame const& frame);

// Parses the chain of records that starts at position of the buffer and must end by end (both byte
// positions, end at most the buffer's size): each record readable, inside the range and permitted,
// followed by the next while it carries NEXT_FRAME_FOLLOWS, at most MaxFramesPerReader. Each record
// is kept (keepFrame). A record that fails a check ends the chain; the ones before it stay.
void parseBufferedChain(dvrDynamicBuffer<unsigned char> const& buffer, std::uint32_t position, std::uint32_t end,
                        dvrRecordSource::FrameReader const& reader, std::optional<std::int64_t> oldest);

// Parses a "readframes" reply that starts at the buffer position start and runs to the buffer's size:
// decimal block lengths separated by blanks, a NUL, then the blocks in request order, one per reader.
// Each reader's block is parsed as a chain (parseBufferedChain; the zero bytes after a chain are not
// looked at, and a block of zero bytes only gives no record), and the reader is marked loaded, also
// when the reply has no length left for it. Without the NUL nothing changes (an empty reply among
// them); a negative length or a block that ends beyond the buffer's size stops the parsing there, with
// that reader and the ones after it untouched.
void processRemoteFrames(std::vector<dvrRecordSource::FrameReader> const& readers,
                         dvrDynamicBuffer<unsigned char> const& buffer, std::uint32_t start,
                         std::optional<std::int64_t> oldest);

} // namespace dvr
