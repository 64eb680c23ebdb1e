// Run-length coding into caller-supplied buffers of fixed capacity (the stored form of motion masks).
#pragma once

namespace dvr {

// Codes `srcSize` bytes at `src` into `dest` as pairs of (run length 1..255, byte), with no header
// or terminator. Runs are maximal up to 255 bytes, so neighbouring pairs repeat a byte only when its
// run is longer than 255. Returns the number of bytes written, always even. Only whole pairs fit:
// an odd last byte of `dest` is never written. When the pairs fill `dest` before the source is used
// up, the code is cut short and the result is the even capacity; nothing else marks the cut. An
// empty source or a `destSize` below 2 gives 0 and leaves `dest` untouched.
unsigned int rleEncode(unsigned char* dest, unsigned int destSize, unsigned char const* src, unsigned int srcSize);

// Expands the pairs in the `srcSize` bytes at `src` into `dest`; a final odd byte is ignored and a
// run length of 0 writes nothing. Decoding stops at the first run that does not fit in the room left
// in `dest`; the runs before it stay. Returns the number of bytes written: 0, with `dest` untouched,
// for a source below 2 bytes or a first run that does not fit.
unsigned int rleDecode(unsigned char* dest, unsigned int destSize, unsigned char const* src, unsigned int srcSize);

} // namespace dvr
