// MD5 digests of memory blocks and texts, for digest authentication, login cookies and identifiers.
#pragma once

#include <cstddef>
#include <string>

namespace dvr {

// Writes the 16-byte MD5 digest of `size` bytes at `data` to `digest`. Any size, 0 included.
void MD5(unsigned char digest[16], void const* data, unsigned size);

// The MD5 digest of a zero-terminated text (not null; an embedded zero ends it) as 32 lower-case
// hexadecimal digits.
std::string MD5(char const* text);

// The bytes as lower-case hexadecimal digits, two per byte, each byte taken unsigned: the text form
// of a digest.
std::string toLowerHex(unsigned char const* bytes, std::size_t count);

} // namespace dvr
