// Case conversion, equality without regard to case, and decimal number tests and parsing.
//
// No state of their own; any thread may call them. The case operations read the process locale at the
// moment of the call.
#pragma once

#include <string>

namespace dvr {
class UString;
}

namespace st {

// An upper-case copy, character by character through the locale's wide-character mapping; characters
// without an upper-case form stay. Under a UTF-8 locale letters outside ASCII change too.
dvr::UString toUppercase(dvr::UString const& text);

// A lower-case copy, byte by byte through the locale's single-byte mapping; the length never changes.
// Under a UTF-8 locale only A to Z change and every multi-byte sequence stays as it is.
std::string makeLower(std::string const& text);

// True when the two are equal apart from case (by makeLower); an equality test, not an order.
bool compareNoCase(std::string const& a, std::string const& b);

// True when text is not empty, begins with an ASCII digit or "-" and goes on with ASCII digits only. So
// "-" alone counts, while a plus sign, a point, white space or a letter anywhere does not.
bool isNumber(std::string const& text);

// Reads text as a decimal long into *target and returns isNumber(text). The target is always written:
// 0 for the empty text or when no number can be read, the largest or smallest long when the number is
// out of range, otherwise the number at the start of the text after leading white space ("123def"
// stores 123 and returns false; a leading zero does not mean octal).
bool toLong(long* target, std::string const& text);

} // namespace st
