// dvr::testing::heapBytesInUse: how much of the heap the process holds, for tests that bound growth.
#pragma once

#include <cstddef>

namespace dvr::testing {

// The bytes of the allocations live now: in a sanitizer build the sanitizer's own count (freed blocks
// it holds back in its quarantine not included), otherwise the C library's (its arenas and mapped
// blocks in use).
std::size_t heapBytesInUse();

} // namespace dvr::testing
