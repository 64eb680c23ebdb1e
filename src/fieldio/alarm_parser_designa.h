// dvr::AlarmParser_Designa: the parser of the framed, semicolon-separated alarm records of Designa
// parking systems ("designa").
#pragma once

#include "fieldio/alarm_parser.h"

#include <cstddef>
#include <optional>

namespace dvr {

// A record travels as STX, the payload, ETX and one checksum character; bytes outside a frame are
// ignored and a new STX replaces an unfinished record. A record with the right checksum whose payload
// holds the 26 values of one of the two record layouts becomes one event whose text is the payload: a
// media event of the camera numbered by the record's T field (linked to it), else a plain text event
// without link. A record left unfinished past sc_maxRecordBytes is dropped, so a line that never
// ends a record cannot grow the buffer without bound.
//
// Owned by the reader of one alarm source; one thread. m_core is not owned.
class AlarmParser_Designa : public AlarmParser {
public:
    // Far above a real record (about 170 bytes).
    static constexpr std::size_t sc_maxRecordBytes = 4096;

    explicit AlarmParser_Designa(dvrCore* core) : m_core(core) {}

    std::vector<dvrSharedObject<TextEvent>> parse(dvrDynamicBuffer<unsigned char>& buffer) override;
    // Forgets an unfinished record and empties the buffer.
    void onPacketEnd(dvrDynamicBuffer<unsigned char>& buffer) override;

    // The checksum character of a frame whose bytes from STX to ETX XOR to x.
    static unsigned char checksumCharacter(unsigned char x) { return x < 200 ? x + 32 : x - 168; }

    // The event of one NUL-terminated payload; empty when the payload is not a valid record.
    dvrSharedObject<TextEvent> generateAlarm(char const* record) const;

private:
    static AlarmParser::Registrar<AlarmParser_Designa> const s_registrar;

    dvrCore* const m_core;
    std::size_t m_scan = 0;                   // the next byte not yet examined
    std::optional<std::size_t> m_recordStart; // the STX of the record in progress
    std::optional<std::size_t> m_recordEnd;   // its ETX, once seen
};

} // namespace dvr
