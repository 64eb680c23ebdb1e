// The UTF-8 layer beneath the text type: validation, sequence lengths, code points, locale conversion.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class wxString;

// Null when the bytes up to the first NUL are well-formed UTF-8; otherwise the address of the first
// byte of the first ill-formed sequence (a sequence cut short by the NUL is ill-formed). Well-formed
// means the Unicode Standard's UTF-8 with U+FFFE and U+FFFF refused as well: no overlong forms, no
// surrogates, nothing above U+10FFFF. Reads each byte at most once and nothing past the NUL.
const char* utf8_check(const char* text);
// As above, looking at no more than length bytes and ending early at a NUL byte; a sequence that the
// limit cuts short is ill-formed. A length of 0 gives null.
const char* utf8_check(const char* text, unsigned length);

// The length of the sequence that first begins: 4 for 0xF0 to 0xFF, 3 for 0xE0 to 0xEF, 2 for 0xC0 to
// 0xDF, else 1 (also for a stray continuation byte).
int get_utf8_bytecount(char first);

// Decodes one sequence, chosen by the string's length (1 to 4) and not by its bits, which are not
// checked. A single byte is read as a signed 8-bit number, so 0x80 to 0xFF give -128 to -1. Any other
// length gives -1 and leaves *byteCount untouched; otherwise the length is stored in *byteCount
// unless it is null.
long get_ucs4_from_utf8(std::string const& sequence, int* byteCount);

// The code points of well-formed UTF-8 text in order. Ill-formed input is not detected: the first
// byte alone decides a sequence's length, negative values (stray continuation bytes) are left out, and
// a last sequence that the end cuts short is left out.
std::vector<long> ucs4_values_from_string(std::string const& text);

// Replaces target with all the bytes (NULs included) read by the C library locale's converter, which
// decodes UTF-8 only under a UTF-8 locale. Bytes the converter rejects give the empty string.
void convertFromUTF8(std::string const& bytes, wxString& target);
wxString convertFromUTF8(std::string const& bytes);

namespace dvr {

// The offset of the first ill-formed sequence in all the bytes, or npos when every byte belongs to a
// well-formed sequence. Unlike utf8_check it does not end at NUL: a NUL byte counts as a valid
// one-byte character and the bytes behind it are checked too.
std::size_t findInvalidUTF8(std::string_view bytes);

} // namespace dvr
