// The token helpers and the response header of the recorder link's receiving side.
#include "devices/client_framing.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace dvr::client {

namespace {

// Whether the zero-terminated text is well-formed UTF-8.
bool isUTF8(char const* text)
{
    auto const* bytes = reinterpret_cast<unsigned char const*>(text);
    while (*bytes != 0) {
        unsigned char const lead = *bytes;
        int follow = 0;
        if (lead < 0x80)
            follow = 0;
        else if ((lead & 0xe0) == 0xc0 && lead >= 0xc2)
            follow = 1;
        else if ((lead & 0xf0) == 0xe0)
            follow = 2;
        else if ((lead & 0xf8) == 0xf0 && lead <= 0xf4)
            follow = 3;
        else
            return false;
        ++bytes;
        // A terminator in the middle of a sequence fails the continuation test, so a truncated
        // character ends the scan here instead of letting it run past the text.
        for (int i = 0; i < follow; ++i, ++bytes)
            if ((*bytes & 0xc0) != 0x80)
                return false;
    }
    return true;
}

// strtol in the "C" locale: the protocol's numbers never carry grouping or local digits.
std::optional<long> parseDecimal(char const* text)
{
    // Made on the first call and kept for the whole process. uselocale switches only the calling
    // thread, so other threads keep their locale.
    static locale_t const cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    locale_t const previous = uselocale(cLocale);
    // strtol does not reset errno on success, so it is cleared first; it is copied before
    // uselocale, which may set it too.
    errno = 0;
    char* end = nullptr;
    long const value = std::strtol(text, &end, 10);
    int const error = errno;
    uselocale(previous);
    // Refuses an empty token, trailing characters such as in "12x", and numbers outside the range
    // of long.
    if (end == text || *end != 0 || error == ERANGE)
        return std::nullopt;
    return value;
}

} // namespace

// Cuts the token out in place by overwriting the delimiter after it. With " " as delimiter,
// "response 7 120" yields "response" and leaves the cursor at "7 120"; a run of blanks counts as
// one. At the end of the text the cursor stays on the terminator, so further calls return empty
// tokens.
char* readToken(char** cursor, char const* delimiters)
{
    char* const token = *cursor;
    char* end = token + std::strcspn(token, delimiters);
    if (*end == 0) {
        *cursor = end;
        return token;
    }
    *end++ = 0;
    end += std::strspn(end, delimiters);
    *cursor = end;
    return token;
}

std::optional<long> tryParseLong(char** cursor, char const* delimiters)
{
    char const* const token = readToken(cursor, delimiters);
    if (!isUTF8(token))
        return std::nullopt;
    return parseDecimal(token);
}

bool isPureAscii(char const* line)
{
    for (char const* at = line; *at != 0; ++at) {
        // Where char is signed, bytes from 0x80 up are negative; the cast makes the comparison
        // work.
        if (static_cast<unsigned char>(*at) >= 0x80) {
            std::fprintf(stderr, "Ongelmallinen rivi: %s, merkki: %c\n", line, *at);
            return false;
        }
    }
    return true;
}

LineKind parseResponseLine(char* line, ResponseHeader& header, long& badLength)
{
    char* cursor = line;
    if (std::strcmp(readToken(&cursor, " "), "response") != 0)
        return LineKind::Other;
    std::optional<long> const id = tryParseLong(&cursor, " ");
    if (!id)
        return LineKind::Other;
    // Words after the length are ignored: the token ends at the next blank.
    std::optional<long> const length = tryParseLong(&cursor, " ");
    if (!length)
        return LineKind::Other;
    // header is written only after this check, and badLength only when it fails.
    if (*length < 0 || *length > maxPayloadLength) {
        badLength = *length;
        return LineKind::BadLength;
    }
    header.id = static_cast<std::uint32_t>(*id);
    header.length = static_cast<std::uint32_t>(*length);
    return LineKind::Response;
}

bool isLoginSuccess(unsigned char const* data, unsigned length)
{
    static char const success[] = "login successful";
    // sizeof counts the terminator, so the payload must be 17 bytes: 16 characters and a zero.
    return data != nullptr && length == sizeof success && std::memcmp(data, success, sizeof success) == 0;
}

} // namespace dvr::client
