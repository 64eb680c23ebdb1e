// Reading a byte range of a file into a byte string, with failures in the log.
#pragma once

#include <string>

namespace dvr {

class UString;

// The raw bytes of `path` from `offset` on, at most `length` of them (-1: to the end), neither
// validated nor converted. Fewer bytes when the file ends first; empty after a read error.
// A missing path or a folder logs "readFile: <path>: File not found" at error level; a file that
// cannot be opened logs "... File could not be opened" as a system error; a negative offset, a
// length below -1 or an offset past the end with length -1 logs "... Invalid byte range". Each of
// these gives an empty string, which alone does not tell a failure from an empty range: callers
// that must know test for the file first. Files below 2 GiB.
std::string readFile(UString const& path, int offset, int length);

// The whole file as raw bytes; empty, with nothing logged, when the file is missing, cannot be opened
// or fails to read. For files whose absence is normal (an optional settings or signature file).
std::string readWholeFile(UString const& path);

} // namespace dvr
