// Hex decoding of digit-pair text into bytes, and the bit reversal of one byte.
#pragma once

namespace dvr {

// Decodes the zero-terminated text of hexadecimal digit pairs into buffer and answers the number of
// bytes written: one per whole pair (a trailing odd digit is ignored), at most capacity with its top
// bit cleared. Upper- and lower-case digits give the same bytes, whatever the locale. A character
// that is not a hexadecimal digit counts as 0. Nothing is written past the bytes answered; a null
// or empty text writes nothing and answers 0.
int hexdecode(char const* text, unsigned char* buffer, unsigned int capacity);

// The byte with its bits in reverse order: bit 7 becomes bit 0, bit 6 bit 1, and so on.
unsigned char bitflip(unsigned char b);

} // namespace dvr
