// dvrStoredRecord: the headers of one frame record in a page file, and the one rule by which the store
// and its readers judge whether bytes there hold a record.
#pragma once

#include "tools/image_headers.h"

#include <cstdint>
#include <optional>

// One record as its headers give it. A plain value.
struct dvrStoredRecord {
    static constexpr std::uint32_t headerBytes = dvrImageHeader::SIZE + dvrExtendedImageHeader::SIZE; // 252

    dvrImageHeader head;
    dvrExtendedImageHeader extended;
    std::int64_t timeMs = 0; // capture time, ms since 1970
    std::uint64_t size = 0;  // the whole record: headers and payload

    // The record whose headerBytes header bytes are given, when they are plausible for a record at
    // offset in a file of fileSize bytes: a valid image header (payload of 1 to 10,485,759 bytes, the
    // extended flag and a 32-byte extended header), an extended header of the frame-time type with a
    // time from 1970 on and fewer than a million microseconds, a codec of printable characters (NULs
    // only at its end), and the whole record inside the file. Every read of records out of a page
    // file goes through dvrPageFileReader, which asks this: start-up recovery, rebuilding the index,
    // the row check, the store check, the record sources, the server's frame reads and the clip
    // transfer never disagree. The records another recorder sends are judged by their own checks
    // (records/frame_records.h).
    static std::optional<dvrStoredRecord> plausible(unsigned char const* bytes, std::uint64_t offset,
                                                    std::uint64_t fileSize);
};
