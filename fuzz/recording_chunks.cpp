// Fuzzes the reading of another recorder's recorded-frame answers: every chunk handed over lies
// inside the answer, its grid's place is cleared, and the walk ends.
#include "cameras/recording_chunks.h"
#include "fuzz_check.h"
#include "fuzz_init.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::vector<unsigned char> answer(data, data + size);
    unsigned char const* const begin = answer.data();
    unsigned char const* const end = begin + answer.size();
    unsigned char const* previous = begin;
    std::size_t seen = 0;
    std::size_t const count =
        dvrRecordingChunks::forEachChunk(answer.data(), answer.size(), [&](dvrRecordingChunks::Chunk const& chunk) {
            FUZZ_CHECK(chunk.frame >= previous && chunk.frame <= end);
            FUZZ_CHECK(std::size_t(end - chunk.frame) >= chunk.frameLength + dvrRecordingChunks::MotionBytes);
            for (std::size_t i = 0; i < dvrRecordingChunks::MotionBytes; ++i)
                FUZZ_CHECK(chunk.frame[chunk.frameLength + i] == 0);
            previous = chunk.frame + chunk.frameLength + dvrRecordingChunks::MotionBytes;
            ++seen;
            return true;
        });
    FUZZ_CHECK(count == seen);
    static_cast<void>(dvrRecordingChunks::isAccessDenied(answer.data(), answer.size()));
    return 0;
}
