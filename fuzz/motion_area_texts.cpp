// Fuzzes the texts of a rule's motion area: a painted mask from the browser (any bytes) becomes a
// stored area of 396 upper-case hexadecimal digits or nothing, a stored area from the settings file
// (any bytes) reads back as a mask of exactly 1584 "0"/"1" cells, and the two forms agree with each
// other and with the bit-set packing.
#include "editors/motion_area_text.h"
#include "fuzz_check.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::string const input(reinterpret_cast<char const*>(data), size);

    std::string const stored = editors::storedMotionArea(input);
    FUZZ_CHECK(stored.empty() == (input.size() != editors::motionCells));
    if (!stored.empty()) {
        FUZZ_CHECK(stored.size() == 2 * editors::packedMotionBytes);
        FUZZ_CHECK(stored.find_first_not_of("0123456789ABCDEF") == std::string::npos);
        std::string const mask = editors::motionMaskOf(stored);
        for (std::size_t i = 0; i < editors::motionCells; ++i)
            FUZZ_CHECK((mask[i] == '1') == (input[i] == '1'));
    }

    // The settings file hands the text over NUL-terminated.
    std::string const text(input.c_str(), strnlen(input.c_str(), input.size()));
    std::string const mask = editors::motionMaskOf(text);
    FUZZ_CHECK(mask.size() == editors::motionCells);
    FUZZ_CHECK(mask.find_first_not_of("01") == std::string::npos);
    FUZZ_CHECK(editors::compressBitSet(mask) == editors::storedMotionArea(mask));

    try {
        std::string const packed = editors::compressBitSet(input);
        FUZZ_CHECK(packed.size() == input.size() / 8 * 2);
    } catch (std::invalid_argument const&) {
        FUZZ_CHECK(input.find_first_not_of("01") < input.size() / 8 * 8);
    }
    return 0;
}
