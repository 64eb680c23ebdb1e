// The text helpers of the recorder link's receiving side: token splitting, number reading and the
// "response" header that announces an answer's payload.
#pragma once

#include <cstdint>
#include <optional>

class dvrDataIndex;

namespace dvr::client {

// Payload lengths a peer may announce, in bytes. A longer announcement is taken as a broken or hostile
// peer: the link reads no payload for it.
inline constexpr long maxPayloadLength = 256L * 1024 * 1024;

// Splits the zero-terminated text at *cursor: returns the text up to the first of the delimiter
// characters, ends it there with a zero byte and moves *cursor past that delimiter and every delimiter
// directly following it. Without a delimiter the rest is the token and *cursor is left on the
// terminating zero byte. A delimiter at the cursor gives an empty token.
char* readToken(char** cursor, char const* delimiters);

// The next token as a decimal number: valid UTF-8 that reads completely as a long in the "C" locale
// (leading white space allowed, nothing after the digits). Nothing otherwise; the token is taken
// either way.
std::optional<long> tryParseLong(char** cursor, char const* delimiters);

// False, after writing the line and the byte to standard error, when a byte of the zero-terminated line
// is 0x80 or above: command lines of the protocol are plain ASCII.
bool isPureAscii(char const* line);

// A "response <id> <length>" line.
struct ResponseHeader {
    std::uint32_t id = 0;
    // Bytes of payload that follow the line; 0 to maxPayloadLength.
    std::uint32_t length = 0;
};

// What a received line is: a response header; a response header whose length is negative or larger
// than maxPayloadLength (no payload is read for it); or any other line (status lines, replies to
// commands), which the link ignores.
enum class LineKind { Response, BadLength, Other };

// Reads a zero-terminated line (changed in place by the token splitter). Tokens are separated by runs
// of blanks; anything after the length is ignored. An id or length that is missing or not a number
// makes the line Other. badLength receives the announced length of a BadLength line.
LineKind parseResponseLine(char* line, ResponseHeader& header, long& badLength);

// Whether the answer to a password login reports success: exactly "login successful" with its
// terminating zero byte (17 bytes). A shorter answer, even one that starts the same way, is a failure.
bool isLoginSuccess(unsigned char const* data, unsigned length);

// Reads one record of a recordings report: ten fields separated by white space (the record number,
// the camera's device and channel, a keyframe value, the capture time's seconds and milliseconds, the
// partition letter, the page file number, the byte offset and the motion mask), then optional
// "duration_ms=", "codec=" and "flags=" entries. A non-zero keyframe value sets the keyframe flag,
// which a readable "flags=" replaces; an unreadable "duration_ms=" leaves no duration. False when one
// of the ten fields is missing or does not read (milliseconds above 999, seconds outside the 32-bit
// range and a partition of more than one character included); index may then be partly filled.
bool parseRecordingHeader(char const* record, std::int64_t& number, dvrDataIndex& index);

} // namespace dvr::client
