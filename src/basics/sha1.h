// SHA-1 message digest of FIPS 180-1 over a state record that the caller keeps.
#pragma once

#include <cstdint>

// The state of one SHA-1 computation, kept by the caller (usually on the stack); nothing else is
// allocated. One message per record: SHA1Init, any number of SHA1Update, one SHA1Final. A record is
// used by one thread at a time; different records are independent.
struct SHA1State {
    std::uint32_t state[5]; // the chaining values H0 to H4
    std::uint32_t count[2]; // message length so far in bits, low word first, modulo 2^64
    unsigned char buffer[64]; // the part of the current block not yet processed
};

extern "C" {

// Sets the chaining values to the starting words and the bit count to zero.
void SHA1Init(SHA1State* context);

// Adds `len` bytes from `data` to the message, in pieces of any size; zero adds nothing.
// The bytes are only read.
void SHA1Update(SHA1State* context, unsigned char const* data, std::uint32_t len);

// Pads the message, writes the 20 digest bytes (H0 to H4, each most significant byte first) and
// then clears the whole record to zero. Note the order: the output comes first.
void SHA1Final(unsigned char digest[20], SHA1State* context);

// One compression step on a 64-byte block read as sixteen big-endian words, into `state`.
void SHA1Transform(std::uint32_t state[5], unsigned char const block[64]);

}
