// Fuzzes the MJPEG picture cutter with reads of any size and transfers that end anywhere: every picture
// taken out begins with FF D8, ends at its first FF D9, stays within the picture bound and lies whole
// within the bytes of one transfer; the buffer never holds more than its bound.
#include "cameras/mjpeg_cutter.h"
#include "fuzz_check.h"
#include "fuzz_init.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    dvrMjpegCutter::Limits const limits{64, 256};
    dvrMjpegCutter cutter(limits);
    std::vector<std::string> transfers(1);
    // Each read is one control byte (low 6 bits: its length; bit 6: the transfer ends after it)
    // followed by its bytes.
    std::size_t at = 0;
    while (at < size) {
        std::uint8_t const control = data[at++];
        std::size_t const length = std::min<std::size_t>(control & 0x3F, size - at);
        std::uint32_t const taken = std::min<std::uint32_t>(static_cast<std::uint32_t>(length), cutter.room());
        cutter.buffer().append(data + at, taken);
        transfers.back().append(reinterpret_cast<char const*>(data + at), taken);
        at += length;
        FUZZ_CHECK(cutter.buffer().getSize() <= limits.maxBuffered);
        if ((control & 0x40) != 0) {
            cutter.markStreamBreak();
            transfers.emplace_back();
        }

        // The default picture handling of the stream camera.
        if (!cutter.locate())
            continue;
        std::uint32_t const available = cutter.pictureLength();
        unsigned char const* const picture = cutter.pictureData();
        std::uint32_t consumed = 0;
        if (available >= 2 && (picture[0] != 0xFF || picture[1] != 0xD8)) {
            consumed = 1;
        } else if (available >= 2) {
            consumed = cutter.findEnd(picture, available);
            if (consumed != 0 && consumed <= limits.maxPicture) {
                FUZZ_CHECK(consumed >= 4 && consumed <= available);
                FUZZ_CHECK(picture[consumed - 2] == 0xFF && picture[consumed - 1] == 0xD9);
                for (std::uint32_t i = 1; i + 1 < consumed; ++i)
                    FUZZ_CHECK(!(picture[i - 1] == 0xFF && picture[i] == 0xD9));
                std::string const cut(reinterpret_cast<char const*>(picture), consumed);
                FUZZ_CHECK(std::any_of(transfers.begin(), transfers.end(), [&](std::string const& transfer) {
                    return transfer.find(cut) != std::string::npos;
                }));
            }
        }
        if (consumed == 0) {
            bool overLimit = false;
            static_cast<void>(cutter.dropIncomplete(overLimit));
        } else {
            cutter.consume(consumed);
        }
    }
    return 0;
}
