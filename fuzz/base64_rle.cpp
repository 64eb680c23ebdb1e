// Fuzzes the base64 decoder (stored passwords) and the run-length decoder (stored motion masks): the
// first input byte picks the output room, the rest is the coded text. Both decoders must stay inside
// the room they are given, and what they decode must survive encoding and decoding again.
#include "fuzz_check.h"
#include "tools/base64.h"
#include "tools/rle.h"

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// memcmp that accepts the null data of empty vectors.
bool sameBytes(void const* a, void const* b, std::size_t count)
{
    return count == 0 || std::memcmp(a, b, count) == 0;
}

void fuzzBase64(std::string const& text, unsigned room)
{
    // Four characters make three bytes, so a room of the text's length never fills up.
    std::vector<unsigned char> whole(text.size() + 1);
    unsigned wholeLength = 12345;
    bool const wholeDecoded =
        dvr::base64decode(text.c_str(), whole.data(), static_cast<unsigned>(whole.size()), &wholeLength);
    FUZZ_CHECK(wholeDecoded || wholeLength == 0);

    // Exactly the room and not a byte more, so that a write past it is caught. A room that fills up
    // ends decoding with success before a bad character behind it is seen.
    std::vector<unsigned char> out(room);
    unsigned length = 12345;
    bool const decoded = dvr::base64decode(text.c_str(), out.data(), room, &length);
    if (wholeDecoded) {
        FUZZ_CHECK(decoded && length == std::min(room, wholeLength));
        FUZZ_CHECK(sameBytes(out.data(), whole.data(), length));
    } else {
        FUZZ_CHECK(decoded ? length == room : length == 0);
        return;
    }

    std::string const again = dvr::base64encode(whole.data(), wholeLength);
    std::vector<unsigned char> back(wholeLength + 3);
    unsigned backLength = 0;
    FUZZ_CHECK(dvr::base64decode(again.c_str(), back.data(), static_cast<unsigned>(back.size()), &backLength));
    FUZZ_CHECK(backLength == wholeLength);
    FUZZ_CHECK(sameBytes(back.data(), whole.data(), wholeLength));
}

void fuzzRle(std::uint8_t const* data, std::size_t size, unsigned room)
{
    std::vector<unsigned char> out(room);
    unsigned const length = dvr::rleDecode(out.data(), room, data, static_cast<unsigned>(size));
    FUZZ_CHECK(length <= room);

    std::vector<unsigned char> coded(2 * std::size_t{length} + 2);
    unsigned const codedLength =
        dvr::rleEncode(coded.data(), static_cast<unsigned>(coded.size()), out.data(), length);
    FUZZ_CHECK(codedLength % 2 == 0 && codedLength <= coded.size());
    std::vector<unsigned char> back(length);
    FUZZ_CHECK(dvr::rleDecode(back.data(), length, coded.data(), codedLength) == length);
    FUZZ_CHECK(sameBytes(back.data(), out.data(), length));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    if (size == 0)
        return 0;
    unsigned const room = data[0] * 4u;
    ++data;
    --size;
    // The decoder reads a NUL-terminated text, as it gets it from a stored setting.
    std::string const text(reinterpret_cast<char const*>(data), strnlen(reinterpret_cast<char const*>(data), size));
    fuzzBase64(text, room);
    fuzzRle(data, size, room);
    return 0;
}
