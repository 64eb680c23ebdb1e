// MD5 message digest of RFC 1321 over a state record that the caller keeps.
#pragma once

#include <cstdint>

// The state of one MD5 computation, kept by the caller (usually on the stack); nothing else is
// allocated. One message per record: md5_init, any number of md5_append, one md5_finish. A record
// is used by one thread at a time; different records are independent.
struct md5_context {
    std::uint32_t count[2]; // message length so far in bits, low word first, modulo 2^64
    std::uint32_t abcd[4];  // the chaining values A, B, C, D
    unsigned char buf[64];  // the part of the current block not yet processed
};

extern "C" {

// Sets the bit count to zero and the chaining values to the starting words; returns `state`.
md5_context* md5_init(md5_context* state);

// Adds `nbytes` bytes from `data` to the message. A count of zero or below changes nothing.
// The bytes are only read.
void md5_append(md5_context* state, unsigned char const* data, int nbytes);

// Pads the message and writes the 16 digest bytes (A, B, C, D, each least significant byte first).
// The record keeps its final values; the next message starts with md5_init.
void md5_finish(md5_context* state, unsigned char digest[16]);

}
