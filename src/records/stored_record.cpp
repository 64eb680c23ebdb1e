// The plausibility rule for a frame record's headers.
#include "records/stored_record.h"

std::optional<dvrStoredRecord> dvrStoredRecord::plausible(unsigned char const* bytes, std::uint64_t offset,
                                                          std::uint64_t fileSize)
{
    dvrStoredRecord record;
    record.head = dvrImageHeader::deserialize(bytes);
    record.extended = dvrExtendedImageHeader::deserialize(bytes + dvrImageHeader::SIZE);
    if (!record.head.isValid() || record.extended.type != dvrExtendedImageHeader::TYPE_FRAME_TIME ||
        record.extended.timestamp.tv_sec < 0 || record.extended.timestamp.tv_usec < 0 ||
        record.extended.timestamp.tv_usec >= 1000000)
        return std::nullopt;
    bool ended = false;
    for (char const c : record.head.codec) {
        if (c == '\0')
            ended = true;
        else if (ended || c < 0x20 || c > 0x7e)
            return std::nullopt;
    }
    record.size = record.head.recordSize();
    if (offset > fileSize || record.size > fileSize - offset)
        return std::nullopt;
    record.timeMs = std::int64_t{record.extended.timestamp.tv_sec} * 1000 + record.extended.timestamp.tv_usec / 1000;
    return record;
}
