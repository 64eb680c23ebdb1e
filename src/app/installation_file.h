// The installation settings file: the keys an installer or administrator sets for one installation
// (the stored-password key tail, the legacy password mask, the resource signing key and the capture
// root), read once at start-up before any resource is signed or checked and before any password is
// read.
#pragma once

#include "text/ustring.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dvr {

// The values one installation settings file gives: each key it sets, nothing for each key it leaves
// out (that key keeps its built-in default). A plain value; any thread may use its own copy.
//
// Where the file lies is the installation's choice (Installation::installationSettingsFile, by
// default "/etc/vorelt/installation.conf"). Its text is lines of the form "key=value": blanks around
// the key are allowed, the value is every byte after the "=" up to the end of the line (a CR before
// the LF is dropped), taken as it is. Blank lines and lines whose first non-blank character is "#"
// are skipped. Each key may appear once:
//   passwordkeytail     exactly 12 printable ASCII characters (0x20 to 0x7E)
//   legacypasswordmask  exactly two hexadecimal digits
//   resourcesigningkey  exactly 64 hexadecimal digits
//   captureroot         the folder that holds the recording spaces' capture folders: an absolute
//                       path without "." or ".." components or control characters (trailing "/"
//                       dropped); the daemon's user must be able to create folders in it. Left out:
//                       "/var/lib/vorelt/capture".
// Since the file holds keys it must be a regular file that grants nothing to group or others (mode
// 0600 or 0400); it must be readable by the user the daemon runs as, so that user owns it.
//
// Error texts name the file, the line and the rule the line breaks, never a value or a key name read
// from the file: a malformed line may hold a key anywhere.
struct InstallationFile {
    // The largest file read, in bytes.
    static constexpr std::size_t maximumSize = 64 * 1024;

    std::optional<std::string> passwordKeyTail;
    std::optional<std::uint8_t> legacyPasswordMask;
    // As written, in either letter case.
    std::optional<std::string> resourceSigningKey;
    std::optional<std::string> captureRoot;

    // The values of text. Nothing, with error set to "line N: " and the rule broken, at the first line
    // that breaks a rule: a line without "=", an unknown key, a key given twice, a malformed value.
    // The empty text gives no values.
    static std::optional<InstallationFile> parse(std::string_view text, UString& error);

    // The values of the file at path. No file there (nor its folder) gives no values, so the defaults
    // hold. Nothing, with error set to the path, ": " and the reason, when the file cannot be opened or
    // read, is not a regular file, grants group or others any access, is larger than maximumSize or
    // has a line that breaks a rule (the reason then begins with "line N: ").
    static std::optional<InstallationFile> read(UString const& path, UString& error);

    // Puts the values in force for the whole process: each value given, and the built-in default for
    // each key left out. The capture root goes into the installation layout in force.
    void apply() const;

    // The folder a capture root value names, without trailing "/" ("/" stays "/"); nothing when the
    // value is not an absolute path or holds a "." or ".." component or a control character.
    static std::optional<std::string> captureRootFolder(std::string_view value);
};

// Reads the installation settings file of the installation in force and puts its values in force.
// False with error set when the file is refused; the values in force are then unchanged. The start-up
// calls it once, before the resources are signed or checked and before any settings file is read.
bool loadInstallationSettings(UString& error);

// Puts the capture root that value names in force in place of the installation file's: the daemon's
// "--captureroot" option, by which a test or the run command records into a folder of its own without
// writing the system configuration. False with error set, and nothing changed, when
// InstallationFile::captureRootFolder refuses the value. Called after loadInstallationSettings, before
// the recording spaces are applied.
bool overrideCaptureRoot(UString const& value, UString& error);

} // namespace dvr
