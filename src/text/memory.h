// Raw memory at a chosen alignment for vector code, and zeroing of secrets that is never optimised away.
#pragma once

namespace dvr {

// Allocates `size` bytes of uninitialised memory whose address is a multiple of `alignment`.
// Returns null when no memory is left or when `alignment` is not a power of two and a multiple of
// the size of a pointer (3, 0 and 2 are rejected). Never throws. Release with aligned_free.
void* aligned_malloc(unsigned size, unsigned alignment);

// Releases memory from aligned_malloc (or any block from posix_memalign or malloc); null does nothing.
void aligned_free(void* memory);

// Sets `count` bytes from `memory` on to zero, one byte at a time in increasing address order,
// each through a volatile access, so the stores stay even when the memory dies right afterwards.
// A count of 0 writes nothing; no byte outside the range is touched.
void secure_zero(void* memory, unsigned count);

} // namespace dvr
