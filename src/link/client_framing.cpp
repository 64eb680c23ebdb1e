// The token helpers and the response header of the recorder link's receiving side.
#include "link/client_framing.h"

#include "codecs/codec.h"
#include "protocol/response_frame.h"
#include "store/data_index.h"
#include "tools/parameter_string.h"

#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <charconv>
#include <limits>
#include <map>
#include <string>
#include <string_view>

namespace dvr::client {

namespace {

// Whether the zero-terminated text is well-formed UTF-8.
bool isUTF8(char const* text)
{
    // Read as unsigned bytes, because plain char may be signed and the comparisons with 0x80 and
    // above would then fail.
    auto const* bytes = reinterpret_cast<unsigned char const*>(text);
    while (*bytes != 0) {
        unsigned char const lead = *bytes;
        int follow = 0;
        // The lead byte tells how many continuation bytes follow: 0xc3 asks for one, 0xe2 for two.
        // 0xc0 and 0xc1 could only begin overlong forms of ASCII, and leads above 0xf4 lie beyond
        // U+10FFFF, so both are refused.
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
        // The terminating zero is no continuation byte, so a sequence cut off at the end of the
        // text fails here before anything behind it is read.
        for (int i = 0; i < follow; ++i, ++bytes)
            if ((*bytes & 0xc0) != 0x80)
                return false;
    }
    return true;
}

// strtol in the "C" locale: the protocol's numbers never carry grouping or local digits.
std::optional<long> parseDecimal(char const* text)
{
    static locale_t const cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    // uselocale changes the calling thread alone; the previous locale must be put back before
    // returning, or later formatting on this thread would run in the "C" locale.
    locale_t const previous = uselocale(cLocale);
    // strtol sets errno on overflow but doesn't clear it on success, so an old ERANGE would
    // otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    long const value = std::strtol(text, &end, 10);
    int const error = errno;
    uselocale(previous);
    // end stays at text when there are no digits, which covers the empty token; "12x" stops at the
    // x and is refused too.
    if (end == text || *end != 0 || error == ERANGE)
        return std::nullopt;
    return value;
}

// The whole token as a decimal number of the type; digits only, with a sign for signed types.
template <typename Number> bool readNumber(std::string_view token, Number& value)
{
    char const* const end = token.data() + token.size();
    // from_chars skips no white space, takes no plus sign and checks the range of the type: 70000
    // does not fit a 16-bit field and is an error, not a wrapped value.
    auto const [stop, error] = std::from_chars(token.data(), end, value);
    return !token.empty() && error == std::errc() && stop == end;
}

// The next run of non-blank bytes from rest on; rest moves past it.
std::string_view nextField(std::string_view& rest)
{
    std::size_t begin = 0;
    while (begin < rest.size() && std::isspace(static_cast<unsigned char>(rest[begin])))
        ++begin;
    std::size_t end = begin;
    while (end < rest.size() && !std::isspace(static_cast<unsigned char>(rest[end])))
        ++end;
    std::string_view const field = rest.substr(begin, end - begin);
    // At the end of the text the field comes out empty, which readNumber refuses; that is how a
    // missing number is noticed.
    rest.remove_prefix(end);
    return field;
}

} // namespace

char* readToken(char** cursor, char const* delimiters)
{
    char* const token = *cursor;
    char* end = token + std::strcspn(token, delimiters);
    if (*end == 0) {
        *cursor = end;
        return token;
    }
    *end++ = 0;
    // Skipping the whole run lets "response  7" give "7" next rather than an empty token.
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
        if (static_cast<unsigned char>(*at) >= 0x80) {
            std::fprintf(stderr, "Ongelmallinen rivi: %s, merkki: %c\n", line, *at);
            return false;
        }
    }
    return true;
}

LineKind parseResponseLine(char* line, ResponseHeader& header, long& badLength)
{
    // Each read overwrites a delimiter and moves the cursor, so word, id and length must be taken
    // in this order.
    char* cursor = line;
    if (std::string_view(readToken(&cursor, " ")) != dvr::protocol::responseWord)
        return LineKind::Other;
    std::optional<long> const id = tryParseLong(&cursor, " ");
    if (!id)
        return LineKind::Other;
    // Words after the length are ignored: the token ends at the next blank.
    std::optional<long> const length = tryParseLong(&cursor, " ");
    if (!length)
        return LineKind::Other;
    // Checked while still a long: narrowed first, a length of -1 would become 4294967295. The
    // header stays untouched on this path.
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
    std::string_view const success = dvr::protocol::loginSuccessful;
    // The length is compared first, so memcmp never reads past a shorter answer.
    return data != nullptr && length == success.size() && std::memcmp(data, success.data(), success.size()) == 0;
}

bool parseRecordingHeader(char const* record, std::int64_t& number, dvrDataIndex& index)
{
    std::string_view rest(record);
    std::int32_t keyframe = 0;
    std::int64_t seconds = 0;
    std::uint16_t ms = 0;
    // The operands run left to right and each takes the next field, so their order is the field
    // order of the record; the first failure stops the reading.
    if (!readNumber(nextField(rest), number) || !readNumber(nextField(rest), index.device) ||
        !readNumber(nextField(rest), index.channel) || !readNumber(nextField(rest), keyframe) ||
        !readNumber(nextField(rest), seconds) || !readNumber(nextField(rest), ms))
        return false;
    // Seconds are read as 64 bits so that a value such as 2147483648 is refused here instead of
    // wrapping in the cast below.
    if (ms > 999 || seconds < std::numeric_limits<std::int32_t>::min() ||
        seconds > std::numeric_limits<std::int32_t>::max())
        return false;
    std::string_view const partition = nextField(rest);
    if (partition.size() != 1)
        return false;
    index.mountpoint = partition[0];
    if (!readNumber(nextField(rest), index.page) || !readNumber(nextField(rest), index.pointer) ||
        !readNumber(nextField(rest), index.motionMask))
        return false;
    index.t = dvrTime(static_cast<std::int32_t>(seconds), ms);
    index.flags = keyframe != 0 ? dvrDataIndex::KEY : 0;

    // The optional entries follow as key=value; the ten fields read as keys without a value. An
    // entry that does not read ends the reading, and the entries before it still count.
    std::map<UString, UString> entries;
    parseParameterString(record, entries);
    // Without this entry the caller's durationMs is left as it was.
    if (auto const duration = entries.find(US("duration_ms")); duration != entries.end()) {
        std::int32_t value = 0;
        if (readNumber(duration->second.getUTF8(), value))
            index.durationMs = value;
        else
            index.durationMs = boost::none;
    }
    if (auto const codec = entries.find(US("codec")); codec != entries.end())
        index.codec = dvrCodec::getType(codec->second.getUTF8());
    if (auto const flags = entries.find(US("flags")); flags != entries.end()) {
        std::string const text = flags->second.getUTF8();
        std::uint32_t unsignedFlags = 0;
        std::int32_t signedFlags = 0;
        // Unsigned is tried first: 4294967295 fits only there and is stored as -1, while a text of
        // "-1" fails there and is read as signed. If neither reads, the keyframe flag set above
        // stays.
        if (readNumber(text, unsignedFlags))
            index.flags = static_cast<std::int32_t>(unsignedFlags);
        else if (readNumber(text, signedFlags))
            index.flags = signedFlags;
    }
    return true;
}

} // namespace dvr::client
