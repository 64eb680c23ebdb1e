// Low-level steps of replacing files durably: writing every byte and syncing a folder.
#pragma once

#include <string>

namespace dvr {

// Writes all of bytes to the open descriptor, retrying interrupted and short writes; false on the
// first error (errno tells which).
bool writeAllBytes(int fd, std::string const& bytes);

// Makes a rename inside folder durable by syncing the folder; file systems that cannot sync a folder
// count as done. False when the folder cannot be opened or synced.
bool syncFolder(std::string const& folder);

} // namespace dvr
