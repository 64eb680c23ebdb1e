// dvrDataIndex: the in-memory index entry of one recorded frame.
#pragma once

#include "codecs/codec.h"
#include "tools/time.h"

#include <boost/optional/optional.hpp>

#include <cstdint>
#include <string_view>

class dvrDBRow;
struct dvrDatum;


// Where one recorded frame lies and what it is: the camera, the capture time, the partition letter,
// page file number and byte offset of its record, its motion zones and flags. The writer makes one
// for every frame it writes; playback reads Datum rows back into entries and keeps them in ordered
// sets, in which a time-only entry is the key of the first frame at or after that time.
//
// A plain value type, copied freely; shared entries are read-only.
class dvrDataIndex {
public:
    // Frame flags, as in the frame header.
    static constexpr std::int32_t KEY = 0x0001;
    static constexpr std::int32_t NEXT_FRAME_FOLLOWS = 0x0002;
    static constexpr std::int32_t AUDIO_FRAME = 0x4000;
    static constexpr std::int32_t EXTENDED = 0x8000;

    dvrDataIndex() = default;
    // An entry holding only a time: camera (-1, -1), no place. It orders before every entry of a real
    // camera (device 0 or more) at the same time.
    explicit dvrDataIndex(dvrTime const& time) : t(time) {}

    // The entry of one row of the Datum table, read by column name: camera (device in the high half),
    // time_ms (ms since 1970), phys_partition (its first character), phys_fn, phys_offset, flags,
    // codec (at most 7 characters matched against the codec table; the codec is always set, to UNKNOWN_CODEC
    // when nothing matches) and motion_mask (-1 when the row lacks the column). A missing or
    // unreadable number counts as 0. The row's id, bytes and conditions are not carried over, and the
    // duration stays unset.
    static dvrDataIndex fromDatumRow(dvrDBRow const& row);
    // The entry of a Datum record as the record-search queries deliver it, with the same conversions.
    explicit dvrDataIndex(dvrDatum const& row);

    // By time, then device, then channel, all signed. Entries equal in these are equivalent whatever
    // their other fields.
    bool operator<(dvrDataIndex const& other) const;

    std::int32_t device = -1;
    std::int32_t channel = -1; // bit 30 marks audio
    dvrTime t;
    char mountpoint = 0;   // partition letter of the recording space; 0 in a time-only entry
    std::int32_t page = 0; // page file number ("vlx%04d.tt")
    std::uint32_t pointer = 0; // byte offset of the frame record in the page file
    std::int64_t motionMask = 0; // 8 x 8 search zones, as the Datum column motion_mask holds them
    boost::optional<dvrCodec::Type> codec; // set in entries read from the index or received from a peer
    boost::optional<std::int32_t> durationMs; // set in entries the writer makes: audio playing time, 0 for video
    std::int32_t flags = 0;
};
