// Conversion of single audio samples between linear values and the 8-bit mu-law and A-law codes.
#pragma once

#include <cstdint>

namespace audio {

// The four companders follow the segment tables of the 8-bit telephony companding laws. A linear
// sample holds the law's uniform value itself, never scaled to or from 16-bit full scale: mu-law
// works on the 14-bit scale (decoded values -8031..8031), A-law on the 13-bit scale (-4032..4032).
// Codes are in their transmitted form: mu-law codes bit-inverted, A-law codes with the even bits
// inverted (XOR 0x55); bit 7 of a transmitted code is 1 for positive values in both laws.
//
// Input beyond a law's range saturates to the largest code of its sign, up to the ends of the 16-bit
// range (-32768 included); there are no failures. Pure functions: any thread may call them.

// Mu-law code of a 14-bit-scale value; magnitudes above 8158 give 0x80 (positive) or 0x00 (negative).
std::uint8_t MuLaw_Encode(std::int16_t value);
// The mid-point of the code's interval, -8031..8031. The code 0x7F (negative zero) decodes to 0.
std::int16_t MuLaw_Decode(std::uint8_t code);
// A-law code of a 13-bit-scale value; magnitudes above 4095 give 0xAA (positive) or 0x2A (negative).
// Zero counts as positive.
std::uint8_t ALaw_Encode(std::int16_t value);
// The mid-point of the code's interval, -4032..4032; never 0.
std::int16_t ALaw_Decode(std::uint8_t code);

} // namespace audio
