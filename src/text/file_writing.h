// Low-level steps of replacing files durably: writing every byte and syncing a folder.
#pragma once

#include <string>

namespace dvr {

// Writes all of bytes to the open descriptor, retrying interrupted and short writes; false on the
// first error (errno tells which).
bool writeAllBytes(int fd, std::string const& bytes);

// Makes a rename inside folder durable by syncing the folder; file systems that cannot sync a folder
// count as done. False when the folder cannot be opened or synced (errno tells why).
bool syncFolder(std::string const& folder);

// The function behind syncFolder.
using FolderSync = bool (*)(std::string const& folder);

// Makes sync the function behind syncFolder and returns the previous one; null puts back the real
// sync. For tests that make the sync fail; replace it only while no other thread writes files.
FolderSync setFolderSync(FolderSync sync);

} // namespace dvr
