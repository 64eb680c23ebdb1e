// Fuzzes the chunk queue of the streamed HTTP reader with the pieces libcurl hands it and the read
// limits its owner asks for: the bytes come out whole, in order, never more than asked, and a piece
// that would overfill the queue is refused whole.
#include "fuzz_check.h"
#include "fuzz_init.h"
#include "network/stream_reader.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    // Each step is 3 bytes: a write of n bytes (first byte even) or a read of at most n (odd).
    dvrStreamReader reader(0);
    dvrDynamicBuffer<unsigned char> out;
    std::string written;
    for (std::size_t at = 0; at + 3 <= size; at += 3) {
        unsigned const count = (unsigned{data[at + 1]} << 8 | data[at + 2]) * (data[at] >> 1 & 7);
        if ((data[at] & 1) == 0) {
            std::string piece(count, '\0');
            for (unsigned i = 0; i < count; ++i)
                piece[i] = static_cast<char>(written.size() + i);
            bool const fits = written.size() - out.getSize() + count <= dvrStreamReader::maxQueuedBytes;
            FUZZ_CHECK(reader.queueData(piece.data(), piece.size()) == fits);
            if (fits)
                written += piece;
        } else {
            unsigned const before = out.getSize();
            unsigned const taken = reader.readStream(out, count, nullptr, nullptr);
            FUZZ_CHECK(out.getSize() == before + taken);
            FUZZ_CHECK(count == 0 || taken <= count);
        }
    }
    unsigned const rest = reader.readStream(out, 0, nullptr, nullptr);
    static_cast<void>(rest);
    FUZZ_CHECK(out.getSize() == written.size());
    FUZZ_CHECK(written.empty() || std::memcmp(out.getBuffer(), written.data(), written.size()) == 0);
    return 0;
}
