// Reading files, whole or a byte range, into byte strings; only regular files are read.
#pragma once

#include "text/ustring.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace dvr {

// The most a file read whole may hold: 64 MiB (bytes), far above any settings, entity or key file.
constexpr std::size_t wholeFileLimit = std::size_t(64) << 20;

// A file read whole: its bytes, or why it could not be used.
struct WholeFile {
    enum class Status {
        Read,    // bytes hold the whole file
        Missing, // nothing at the path (or a path through a missing folder)
        Refused, // something is there that cannot be read whole; error says why
    };
    Status status = Status::Missing;
    std::string bytes;
    // For Refused: the path, a colon and the reason ("is a folder", "is not a regular file",
    // "is larger than 67108864 bytes", "cannot be opened: Permission denied", ...).
    UString error;
    // The owner (user id) and the permission bits (07777) of the file that was read.
    std::uint32_t owner = 0;
    std::uint32_t mode = 0;
};

// Reads the file at path whole. Opened without blocking and examined on the open descriptor, so a
// FIFO or a device in the file's place answers Refused at once instead of hanging or reading
// forever; a symbolic link is followed to what it names. A file above limit bytes (also one that
// grows past it while read) is refused. Never throws, logs nothing.
WholeFile readRegularFile(UString const& path, std::size_t limit = wholeFileLimit);

// The raw bytes of `path` from `offset` on, at most `length` of them (-1: to the end), neither
// validated nor converted. Fewer bytes when the file ends first; empty after a read error.
// A missing path or a folder logs "readFile: <path>: File not found" at error level; a file that
// cannot be opened logs "... File could not be opened" as a system error; something that is not a
// regular file (FIFO, device, socket) logs "... Not a regular file"; a negative offset, a length
// below -1, an offset past the end with length -1 or a range to the end of a file of 2 GiB or more
// logs "... Invalid byte range". Each of these gives an empty string, which alone does not tell a
// failure from an empty range: callers that must know use readRegularFile.
std::string readFile(UString const& path, int offset, int length);

// The whole file as raw bytes (readRegularFile); empty when the file is missing, with nothing
// logged, or when it is refused, with the reason logged at error level. For files whose absence is
// normal (an optional settings or signature file).
std::string readWholeFile(UString const& path);

} // namespace dvr
