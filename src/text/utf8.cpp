// The UTF-8 layer beneath the text type: validation, sequence lengths, code points, locale conversion.
#include "text/utf8.h"

#include <wx/strconv.h>
#include <wx/string.h>

#include <limits>

namespace {

bool isContinuation(unsigned char byte)
{
    return byte >= 0x80 && byte <= 0xBF;
}

// Scans at most limit bytes one sequence at a time. Before each sequence it stops at a NUL byte when
// stopAtNul is set (otherwise a NUL is a one-byte character) and at the limit. Returns the offset of
// the first byte of the first ill-formed sequence, or limit when there is none. The bytes of a
// sequence are tested in order and the first failing one ends the test, so nothing beyond a NUL or
// the limit is read.
std::size_t scan(unsigned char const* bytes, std::size_t limit, bool stopAtNul)
{
    std::size_t pos = 0;
    while (pos < limit) {
        unsigned char const first = bytes[pos];
        if (first == 0x00 && stopAtNul)
            return limit;
        if (first < 0x80) {
            ++pos;
            continue;
        }
        std::size_t length = 0;
        unsigned char low = 0x80; // bounds of the second byte
        unsigned char high = 0xBF;
        if (first >= 0xC2 && first <= 0xDF) {
            length = 2;
        } else if (first == 0xE0) {
            length = 3;
            low = 0xA0;
        } else if ((first >= 0xE1 && first <= 0xEC) || first == 0xEE || first == 0xEF) {
            length = 3;
        } else if (first == 0xED) {
            length = 3;
            high = 0x9F;
        } else if (first == 0xF0) {
            length = 4;
            low = 0x90;
        } else if (first >= 0xF1 && first <= 0xF3) {
            length = 4;
        } else if (first == 0xF4) {
            length = 4;
            high = 0x8F;
        } else {
            return pos; // a continuation byte, C0, C1 or F5 to FF
        }
        // A NUL is no continuation byte, so a sequence cut short by a NUL fails here before anything
        // behind the NUL is read.
        if (pos + 1 >= limit || bytes[pos + 1] < low || bytes[pos + 1] > high)
            return pos;
        for (std::size_t i = 2; i < length; ++i) {
            if (pos + i >= limit || !isContinuation(bytes[pos + i]))
                return pos;
        }
        // U+FFFE and U+FFFF are refused as well.
        if (first == 0xEF && bytes[pos + 1] == 0xBF && (bytes[pos + 2] == 0xBE || bytes[pos + 2] == 0xBF))
            return pos;
        pos += length;
    }
    return limit;
}

const char* check(const char* text, std::size_t limit)
{
    std::size_t const fault = scan(reinterpret_cast<unsigned char const*>(text), limit, true);
    return fault == limit ? nullptr : text + fault;
}

} // namespace

const char* utf8_check(const char* text)
{
    // The scanner stops at the NUL, so no limit is needed and the text is read only once.
    return check(text, std::numeric_limits<std::size_t>::max());
}

const char* utf8_check(const char* text, unsigned length)
{
    return check(text, length);
}

int get_utf8_bytecount(char first)
{
    auto const byte = static_cast<unsigned char>(first);
    if ((byte & 0xF0) == 0xF0)
        return 4;
    if ((byte & 0xE0) == 0xE0)
        return 3;
    if ((byte & 0xC0) == 0xC0)
        return 2;
    return 1;
}

long get_ucs4_from_utf8(std::string const& sequence, int* byteCount)
{
    auto byte = [&sequence](std::size_t i) { return static_cast<long>(static_cast<unsigned char>(sequence[i])); };
    long value = 0;
    switch (sequence.size()) {
    case 1:
        // Read signed on purpose: a lone byte from 0x80 up gives a negative value, never a code point.
        value = static_cast<signed char>(sequence[0]); // NOLINT(bugprone-signed-char-misuse)
        break;
    case 2:
        value = ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
        break;
    case 3:
        value = ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
        break;
    case 4:
        value = ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) | (byte(3) & 0x3F);
        break;
    default:
        return -1;
    }
    if (byteCount != nullptr)
        *byteCount = static_cast<int>(sequence.size());
    return value;
}

std::vector<long> ucs4_values_from_string(std::string const& text)
{
    std::vector<long> values;
    std::size_t offset = 0;
    while (offset < text.size()) {
        auto const count = static_cast<std::size_t>(get_utf8_bytecount(text[offset]));
        if (count > text.size() - offset)
            break; // a last sequence cut short by the end: nothing to decode
        long const value = get_ucs4_from_utf8(text.substr(offset, count), nullptr);
        if (value >= 0)
            values.push_back(value);
        offset += count;
    }
    return values;
}

void convertFromUTF8(std::string const& bytes, wxString& target)
{
    if (bytes.empty()) {
        target.clear();
        return;
    }
    // wxString's constructor gives the empty string when the converter rejects the bytes.
    target = wxString(bytes.data(), wxConvLibc, bytes.size());
}

wxString convertFromUTF8(std::string const& bytes)
{
    wxString result;
    convertFromUTF8(bytes, result);
    return result;
}

namespace dvr {

std::size_t findInvalidUTF8(std::string_view bytes)
{
    std::size_t const fault = scan(reinterpret_cast<unsigned char const*>(bytes.data()), bytes.size(), false);
    return fault == bytes.size() ? std::string_view::npos : fault;
}

} // namespace dvr
