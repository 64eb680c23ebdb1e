// The intercom's login helpers: hexadecimal text to bytes and back, and the intercom's 16-bit hash of
// a password, which the challenge answer appends to the challenge before its MD5 digest. Any thread.
#pragma once

#include "text/ustring.h"

#include <cstdint>

namespace dvr {

// Decodes `length` characters of `text`, two a byte, high digit first ("0"-"9", "A"-"F", "a"-"f"),
// into length / 2 bytes of `out`. False at the first other character; the bytes written before it
// stay written.
bool ASCIItoHex(std::uint8_t* out, char const* text, unsigned length);

// Writes the 16 bytes of `in` as 32 upper-case hexadecimal characters to `out`, high digit first,
// without a terminator.
void HexToASCII(char* out, std::uint8_t const* in);

// The hash of the password's first 8 characters, low byte first: their UTF-16 code units, each
// times its multiplier, summed modulo 2^32; the sum plus itself shifted right by 16; its low 16
// bits. The hash has 8 multipliers, so it stops after 8 code units: characters beyond the plane of
// 16-bit code units take two of them and leave room for fewer characters. The empty password hashes
// to 00 00.
void hashIntercomPassword(std::uint8_t out[2], UString const& password);

} // namespace dvr
