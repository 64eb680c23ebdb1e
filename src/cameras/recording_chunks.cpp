// Reading the chunks of another recorder's "getrecording" answers, inside the answer's bounds.
#include "cameras/recording_chunks.h"

#include "protocol/response_frame.h"

#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace dvrRecordingChunks {

namespace {

bool isSeparator(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The next token from position on (separators before it skipped); position ends right after it.
// Empty when the answer ends before a token starts.
std::optional<std::pair<std::size_t, std::size_t>> nextToken(unsigned char const* data, std::size_t length,
                                                             std::size_t& position)
{
    while (position < length && isSeparator(data[position]))
        ++position;
    if (position >= length)
        return std::nullopt;
    std::size_t const start = position;
    while (position < length && !isSeparator(data[position]))
        ++position;
    return std::make_pair(start, position - start);
}

// A decimal number of at most 32 bits made of digits only.
std::optional<std::uint32_t> number(unsigned char const* text, std::size_t length)
{
    if (length == 0 || length > 10)
        return std::nullopt;
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < length; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    if (value > UINT32_MAX)
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

} // namespace

bool isAccessDenied(unsigned char const* data, std::size_t length)
{
    // The refusal's text without its NUL, which may or may not follow.
    std::string_view const refusal = dvr::protocol::accessDenied.substr(0, dvr::protocol::accessDenied.size() - 1);
    std::size_t const size = refusal.size();
    return length >= size && std::memcmp(data, refusal.data(), size) == 0 && (length == size || data[size] == 0);
}

std::size_t forEachChunk(unsigned char* data, std::size_t length, std::function<bool(Chunk const&)> const& visit)
{
    std::size_t position = 0;
    std::size_t count = 0;
    while (position < length) {
        Chunk chunk;
        auto const name = nextToken(data, length, position);
        if (!name || name->second > MaxCodecName)
            break;
        std::memcpy(chunk.codecName, data + name->first, name->second);
        chunk.codec = dvrCodec::getType(std::string(chunk.codecName, name->second));
        std::optional<std::uint32_t> numbers[3];
        for (auto& value : numbers) {
            auto const token = nextToken(data, length, position);
            if (token)
                value = number(data + token->first, token->second);
            if (!value)
                return count;
        }
        chunk.width = *numbers[0];
        chunk.height = *numbers[1];
        std::uint32_t const size = *numbers[2];
        // The line's two ending bytes follow the size's last digit.
        if (length - position < 2 || size < MotionBytes || length - position - 2 < size)
            break;
        unsigned char* const payload = data + position + 2;
        unsigned char* const grid = payload + (size - MotionBytes);
        std::memcpy(chunk.motion.data(), grid, MotionBytes);
        std::memset(grid, 0, MotionBytes);
        chunk.frame = payload;
        chunk.frameLength = size - static_cast<std::uint32_t>(MotionBytes);
        position += 2 + std::size_t{size};
        ++count;
        if (!visit(chunk))
            break;
    }
    return count;
}

} // namespace dvrRecordingChunks
