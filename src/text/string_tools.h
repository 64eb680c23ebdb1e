// Small free tools on byte strings: prefix, suffix and substring tests, split points, trimming, slicing
// and replacing.
//
// Every function takes its texts by const reference, returns a new value and keeps nothing between
// calls, so any thread may call any of them. Positions and counts are byte offsets and byte counts;
// nothing here decodes UTF-8 except st::endsWith, which compares characters in the process locale.
#pragma once

#include <string>

namespace dvr {
class UString;
}

namespace st {

// True when the first bytes of text equal prefix. An empty prefix gives true, a longer prefix false.
bool startsWith(std::string const& text, std::string const& prefix);
// The same test on the UTF-8 bytes of both texts.
bool startsWith(dvr::UString const& text, dvr::UString const& prefix);

// True when the text, converted to characters through the C library locale, ends with the suffix's
// characters. The suffix is read up to its first NUL byte. A side the locale cannot convert counts as
// empty, so under a UTF-8 locale invalid UTF-8 ends with no non-empty suffix. An empty suffix gives true.
bool endsWith(std::string const& text, std::string const& suffix);

// True when the bytes of needle occur anywhere in text; an empty needle is in every text.
bool contains(std::string const& text, std::string const& needle);
// The same test on the UTF-8 bytes of both texts.
bool contains(dvr::UString const& text, dvr::UString const& needle);

// The bytes after the first separator; empty when the separator is absent.
std::string afterFirst(std::string const& text, char separator);
// The bytes after the last separator; the whole text when the separator is absent.
std::string afterLast(std::string const& text, char separator);
// The bytes before the first separator; the whole text when the separator is absent.
std::string beforeFirst(std::string const& text, char separator);
// The bytes before the last separator; empty when the separator is absent.
std::string beforeLast(std::string const& text, char separator);

// The text with its leftmost occurrence of pattern replaced; an unchanged copy when pattern is absent.
// An empty pattern matches at the start, so the replacement is put in front of the text.
std::string replaceFirst(std::string const& text, std::string const& pattern, std::string const& replacement);
// The text with every occurrence of pattern replaced, left to right and without overlap; the inserted
// replacement is never searched again. An empty pattern leaves the text unchanged.
std::string replaceAll(std::string const& text, std::string const& pattern, std::string const& replacement);

// White space is exactly the bytes 0x09 to 0x0D and 0x20; bytes from 0x80 up never count, whatever the
// locale, so a multi-byte UTF-8 character at an end stays.
std::string trimLeft(std::string const& text);
std::string trimRight(std::string const& text);
std::string trim(std::string const& text);

// The first count bytes; the whole text when count reaches its length.
std::string left(std::string const& text, unsigned int count);
// The last count bytes; the whole text when count reaches its length.
std::string right(std::string const& text, unsigned int count);
// The text without the count bytes that begin at position; the count is cut at the end of the text and
// a position equal to the length removes nothing. Throws std::out_of_range for a position past the end.
std::string remove(std::string const& text, unsigned int position, unsigned int count);
// The text without its last count bytes; empty when count reaches its length.
std::string removeLast(std::string const& text, unsigned int count = 1);

} // namespace st
