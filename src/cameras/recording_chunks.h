// dvrRecordingChunks: the chunks of an answer to a "getrecording" request of another recorder.
#pragma once

#include "codecs/codec.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

// An answer is a sequence of chunks, each a header line of four tokens separated by blanks, tabs,
// CRs or LFs (codec name, width, height and size, the last three in decimal) ended by two bytes, and
// then size bytes: the compressed frame followed by its 198-byte packed motion grid. Another recorder
// writes the line as "%s %d %d %zu\r\n". An answer may instead be the text "access denied".
//
// Every read stays inside the answer: a chunk whose header is cut short, whose tokens are missing or
// not numbers, whose numbers exceed 32 bits, whose size is smaller than the motion grid or larger
// than the bytes left ends the walk; the chunks before it stand. Stateless; any thread.
namespace dvrRecordingChunks {

inline constexpr std::size_t MotionBytes = 198;
// The longest codec name a header may carry.
inline constexpr std::size_t MaxCodecName = 16;

struct Chunk {
    char codecName[MaxCodecName + 1] = {};
    dvrCodec::Type codec = dvrCodec::UNKNOWN_CODEC;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // The compressed frame: size - 198 bytes, followed in the answer by 198 zero bytes (the grid's
    // place, cleared so that the decoder reads zeros past the frame).
    unsigned char const* frame = nullptr;
    std::uint32_t frameLength = 0;
    std::array<std::uint8_t, MotionBytes> motion{};
};

// True when the answer is the refusal "access denied" (the 13 characters, then the end of the
// answer or a zero byte).
bool isAccessDenied(unsigned char const* data, std::size_t length);

// Walks the chunks of the answer in order, handing each to visit, which returns false to stop. The
// grid bytes of each chunk are copied out and then zeroed in data. Returns the number of chunks
// handed over.
std::size_t forEachChunk(unsigned char* data, std::size_t length, std::function<bool(Chunk const&)> const& visit);

} // namespace dvrRecordingChunks
