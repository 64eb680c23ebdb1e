// Fuzzes the recorder link's reading of what a server sends: the input is the byte stream of one link,
// read as the client thread does, line by line (a line ends at LF, a CR before it dropped, at most
// 4095 bytes at a time), with the announced payload of each "response" header taken from the stream.
// Every announced payload must lie within the length cap, tokens must stay inside their line, and a
// number read from a token must read back from its own text.
#include "fuzz_check.h"
#include "link/client_framing.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

void checkTokens(std::string const& line)
{
    std::vector<char> copy(line.begin(), line.end());
    copy.push_back('\0');
    char* cursor = copy.data();
    char const* const end = copy.data() + line.size();
    int guard = 0;
    while (*cursor != 0 && guard++ < 1000) {
        char* const before = cursor;
        char* const token = dvr::client::readToken(&cursor, " \r\n");
        FUZZ_CHECK(token == before);
        FUZZ_CHECK(cursor > before || *cursor == 0);
        FUZZ_CHECK(cursor <= end);
        FUZZ_CHECK(std::strlen(token) <= line.size());
    }
    std::vector<char> numbers(line.begin(), line.end());
    numbers.push_back('\0');
    cursor = numbers.data();
    if (std::optional<long> const value = dvr::client::tryParseLong(&cursor, " ")) {
        std::string const text = std::to_string(*value);
        std::vector<char> again(text.begin(), text.end());
        again.push_back('\0');
        char* at = again.data();
        FUZZ_CHECK(dvr::client::tryParseLong(&at, " ") == value);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::string const stream(reinterpret_cast<char const*>(data), size);
    std::size_t at = 0;
    while (at < stream.size()) {
        std::size_t end = stream.find('\n', at);
        std::size_t next = 0;
        if (end == std::string::npos || end - at > 4095) {
            end = std::min(stream.size(), at + 4095);
            next = end;
        } else {
            next = end + 1;
        }
        std::string line = stream.substr(at, end - at);
        if (!line.empty() && line.back() == '\r' && next == end + 1)
            line.pop_back();
        // The line is zero-terminated at its first zero byte, as the reader hands it on.
        line = std::string(line.c_str());
        at = next;
        checkTokens(line);

        std::vector<char> buffer(line.begin(), line.end());
        buffer.push_back('\0');
        dvr::client::ResponseHeader header;
        long badLength = 0;
        dvr::client::LineKind const kind = dvr::client::parseResponseLine(buffer.data(), header, badLength);
        if (kind == dvr::client::LineKind::BadLength)
            FUZZ_CHECK(badLength < 0 || badLength > dvr::client::maxPayloadLength);
        if (kind != dvr::client::LineKind::Response)
            continue;
        FUZZ_CHECK(std::strncmp(line.c_str(), "response ", 9) == 0);
        FUZZ_CHECK(static_cast<long>(header.length) <= dvr::client::maxPayloadLength);
        // The payload follows the line; a stream that ends early delivers what is there.
        at += std::min<std::size_t>(header.length, stream.size() - at);
    }
    return 0;
}
