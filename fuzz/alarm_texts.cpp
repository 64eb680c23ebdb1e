// Fuzzes the Designa alarm-text parser as a UDP or serial source feeds it: the input is cut into
// reads of the sizes it names, some of them ending a packet. Whatever arrives, the buffer holds at
// most one unfinished record within its bound, and every event's text is a whole 7-bit record.
#include "fieldio/alarm_parser_designa.h"
#include "fuzz_check.h"
#include "fuzz_init.h"
#include "rules/event.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    dvr::AlarmParser_Designa parser(nullptr);
    dvrDynamicBuffer<unsigned char> buffer(1024);
    while (input.remaining_bytes() > 0) {
        std::size_t const length = input.ConsumeIntegralInRange<std::size_t>(1, 2048);
        bool const packetEnds = input.ConsumeBool();
        std::vector<std::uint8_t> const bytes = input.ConsumeBytes<std::uint8_t>(length);
        buffer.append(bytes.data(), static_cast<unsigned>(bytes.size()));
        for (dvrSharedObject<dvr::TextEvent> const& event : parser.parse(buffer)) {
            std::string const text = event->get().getUTF8();
            FUZZ_CHECK(!text.empty() && text.size() <= dvr::AlarmParser_Designa::sc_maxRecordBytes);
            for (char c : text)
                FUZZ_CHECK(static_cast<unsigned char>(c) < 0x80 && c != '\x02' && c != '\x03');
        }
        FUZZ_CHECK(buffer.getSize() <= dvr::AlarmParser_Designa::sc_maxRecordBytes);
        if (packetEnds) {
            parser.onPacketEnd(buffer);
            FUZZ_CHECK(buffer.getSize() == 0);
        }
    }
    return 0;
}
