// Reading the settings file back at start-up: completing an interrupted replacement, checking the
// checksum companion, restoring the newest intact daily backup, cutting the file into commands and
// replaying them.
#pragma once

#include "text/ustring.h"
#include "tools/command.h"

#include <string>
#include <vector>

class wxString;

// True when the path has no checksum companion, otherwise whether the companion matches the file.
bool isSettingsFileIntact(wxString const& path);

// What the start-up check of the settings file found.
enum class SettingsFileCheck {
    Intact,           // missing, without companion, or matching it
    ReplacedByBackup, // damaged; the newest intact backup is in its place
    NoBackup,         // damaged, and no intact backup exists; the file stays as it is
};

// The recovery of a damaged settings file at path in folder: of the regular files "dvr.??.conf" of
// the folder that are intact (a backup without companion counts as intact), the one modified last (whole
// seconds; the first listed of equal times) replaces the file: the damaged file is kept as
// "dvr-corruption-suspected.conf", the backup's bytes become the file's and a companion for them is
// written. All copies are owner-only. Answers ReplacedByBackup, or NoBackup when no candidate
// exists (the folder cannot be read, or nothing is intact). Raises nothing: the start-up records
// "conf-corruption" once the system-error list exists (dvr::raiseConfigurationCorruption).
SettingsFileCheck recoverSettingsFile(dvr::UString const& folder, dvr::UString const& path);

// One command line of the settings file: its text as read, without its line ending (for a file
// without the byte-order mark, converted to UTF-8), and the command parsed from it.
struct SettingsFileLine {
    dvr::UString text;
    dvrCommand command;
};

// Cuts the file's bytes into lines (runs of carriage returns and line feeds separate them, so empty
// lines vanish) and appends one line with its parsed console command per line that is not a comment ("#" first, or
// on the first line the byte-order mark EF BB BF and then "#"). With the byte-order mark at the start
// every line is UTF-8 (the mark itself is dropped), otherwise each is read in the locale's 8-bit
// encoding. A line beginning with a blank is not a comment.
void parseSettingsFile(std::string const& bytes, std::vector<SettingsFileLine>& lines);

// The start-up read of "dvr.conf" in folder: a missing file whose temporary twin (".tmp") exists gets
// the twin renamed into place; a file failing its check is recovered (recoverSettingsFile); then the
// file, when it exists, is parsed into lines (appended). check, when given, receives the outcome.
void readSettingsFile(dvr::UString const& folder, std::vector<SettingsFileLine>& lines,
                      SettingsFileCheck* check = nullptr);

// Runs each line's command in order through the console on the calling thread (the main thread) with
// the login's system flag set, restored afterwards. Results are not checked: a failing line does not
// stop the replay. A "quit" line is not run (stopping belongs to the running recorder, not to its
// configuration): it is skipped with a warning and the replay goes on. With a core (g_core), each
// line is first offered to the core's kept lines (dvr::KeptSettingsLines::keep): a line that adds a
// device, camera or object the core cannot make, and the lines that belong to it, are kept instead
// of run, and reported once the replay is done.
void replaySettings(std::vector<SettingsFileLine> const& lines);
