// Checksum companions: a hidden file beside a stored file holding the SHA-1 of its bytes.
//
// The companion of <folder>/<name> is <folder>/.<name>.SHA1SUM and holds one line in the form of
// sha1sum's checksum lists: 40 lower-case hexadecimal digits, a space, "*", the name without folder
// and a line feed. `sha1sum -c` run in the folder checks it.
#pragma once

#include <string>

class wxString;

namespace dvr {

class UString;

// The companion path: the folder (with any volume, without a trailing separator), "/.", the file's
// name and extension, and ".SHA1SUM". A relative folder gives a relative companion; a bare file
// name gives a companion in the current folder (".<name>.SHA1SUM").
wxString SHA1sumFileName(wxString const& path);
UString SHA1sumFileName(UString const& path);

// Writes the companion of `path` for `content`, which the caller has stored in the file. The line
// goes to a temporary twin in the same folder, which is flushed to disk and then renamed over the
// companion, and the folder is synced: a crash or a failed write leaves either the old companion or
// the new one, never a short one. The new companion keeps the permission bits of the one it
// replaces, but never more than the file grants; a first companion takes the file's bits (without
// execution), or the process's default permissions when the file does not exist. So the companion
// of an owner-only file is owner-only. True when the new companion is in place, also when the folder
// sync after the rename failed (the caller syncing the same folder for its file sees that); on false
// the old companion (if any) is unchanged and the twin is removed. Logs nothing. Callers serialise
// writes of one file themselves.
bool writeSHA1sumFileForContent(UString const& path, std::string const& content);

// A save that has no backup to fall back on announces its new content first: the pending companion
// "<companion>.next" holds the digest of the bytes about to replace the file. Between the file's
// rename and its companion's, the file then still verifies, through the pending companion. Written
// like the companion (twin, sync, rename, folder sync); true when it is in place.
bool writePendingSHA1sumForContent(UString const& path, std::string const& content);

// Removes the pending companion once the companion itself is in place; a missing one is no error.
void removePendingSHA1sum(UString const& path);

// Whether a pending companion may stand in for a companion that does not match.
enum class PendingCompanion { Accepted, Ignored };

// True when the first 40 bytes of the companion equal the SHA-1 text of the file's bytes on disk, or,
// unless told to ignore it, those of the pending companion (a save cut short between its renames).
// False when the companion or the file is missing, unreadable or not a regular file (a FIFO or a
// device is never read), when the companion holds fewer than 40 bytes, or on a different digest
// (upper-case digits and leading blanks included). Nothing after the 40th byte is read, so a
// companion copied beside a backup of its file verifies that copy. Logs nothing.
bool checkSHA1sumForFile(UString const& path, PendingCompanion pending = PendingCompanion::Accepted);

} // namespace dvr
