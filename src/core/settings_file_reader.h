// Reading the settings file back at start-up: refusing a file that cannot or must not be used,
// completing an interrupted replacement, checking the checksum companion, restoring the newest intact
// daily backup, cutting the file into commands and replaying them.
#pragma once

#include "text/ustring.h"
#include "tools/command.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class wxString;

// True when the path has no checksum companion, otherwise whether the companion matches the file.
bool isSettingsFileIntact(wxString const& path);

// Why the settings-kind file at path (the settings file, the entity file) must not be used, or
// nothing when it may. It is refused when it exists but is not a regular file, cannot be opened or
// read, holds more than dvr::wholeFileLimit bytes, belongs to another user than the one running, or
// can be written by its group or by others: it is replayed with every right, so only its owner may
// change it. A missing file may be used. The answer names the file and says what to do. The file is
// read whole once. Any thread.
std::optional<dvr::UString> settingsFileRefusal(dvr::UString const& path);

// What the start-up check of the settings file found.
enum class SettingsFileCheck {
    Intact,           // missing, without companion, or matching it
    ReplacedByBackup, // damaged; the newest intact backup is in its place
    NoBackup,         // damaged, and no intact backup exists; the file stays as it is
};

// The recovery of a damaged settings file at path in folder: of the regular files "dvr.??.conf" of
// the folder that are intact (a backup without companion counts as intact) and not refused
// (settingsFileRefusal), the one whose content was written last (modification time to the
// nanosecond; the first listed of equal times) replaces the file: the damaged file is kept as
// "dvr-corruption-suspected.conf", the backup's bytes become the file's and a companion for them is
// written. All copies are owner-only. Answers ReplacedByBackup, or NoBackup when no candidate exists
// (the folder cannot be read, or nothing is intact). Raises nothing: the start-up records
// "conf-corruption" once the system-error list exists (dvr::raiseConfigurationCorruption).
SettingsFileCheck recoverSettingsFile(dvr::UString const& folder, dvr::UString const& path);

// Where recoverSettingsFile keeps a damaged settings file of the folder.
dvr::UString settingsFileKeptCopy(dvr::UString const& folder);

// What the start-up must tell the user of a settings file in folder that failed its check (an edit
// by hand without a new checksum companion reads as damage): which file, what became of it, where
// the file as it was is kept, and how to make an edit count. Empty for an intact file.
dvr::UString settingsFileCheckReport(SettingsFileCheck check, dvr::UString const& folder);

// The command lines of a settings file, held compactly: the UTF-8 text of every line once, one after
// the other, and where each ends. A line's command is parsed only when asked for, so that a large
// file costs about its own size in memory, not a parsed command per line. One thread builds it; any
// number may read it afterwards.
class SettingsFileLines {
public:
    std::size_t size() const { return m_ends.size(); }
    bool empty() const { return m_ends.empty(); }
    // The line's text as read, without its line ending. index < size().
    dvr::UString text(std::size_t index) const;
    // The console command parsed from the line's text. index < size().
    dvrCommand command(std::size_t index) const;

    // Makes room for lines of that many bytes in all, in that many lines, ahead of appending them.
    void reserve(std::size_t bytes, std::size_t lines);
    // Adds a line given as UTF-8.
    void append(std::string_view line);
    void clear();

private:
    std::string m_text;
    std::vector<std::size_t> m_ends; // the end of each line in m_text, in order
};

// Cuts the file's bytes into lines (runs of carriage returns and line feeds separate them, so empty
// lines vanish) and appends each line that is not a comment ("#" first, or on the first line the
// byte-order mark EF BB BF and then "#"). With the byte-order mark at the start every line is UTF-8
// (the mark itself is dropped), otherwise each is read in the locale's 8-bit encoding and kept
// converted to UTF-8. A line beginning with a blank is not a comment.
void parseSettingsFile(std::string const& bytes, SettingsFileLines& lines);

// The start-up read of "dvr.conf" in folder: a missing file whose temporary twin (".tmp") exists gets
// the twin renamed into place; a file that is refused (settingsFileRefusal) is neither recovered nor
// read, and the reason is the answer; a file failing its check is recovered (recoverSettingsFile);
// then the file, when it exists, is parsed into lines (appended) and the answer is empty. check, when
// given, receives the outcome of the check.
std::optional<dvr::UString> readSettingsFile(dvr::UString const& folder, SettingsFileLines& lines,
                                             SettingsFileCheck* check = nullptr);

// Runs each line's command in order through the console on the calling thread (the main thread) with
// the login's system flag set, restored afterwards. Results are not checked: a failing line does not
// stop the replay. A "quit" line is not run (stopping belongs to the running recorder, not to its
// configuration): it is skipped with a warning and the replay goes on. With a core (g_core), each
// line is first offered to the core's kept lines (dvr::KeptSettingsLines::keep): a line that adds a
// device, camera or object the core cannot make, and the lines that belong to it, are kept instead
// of run, and reported once the replay is done. Each command is parsed just before it runs.
void replaySettings(SettingsFileLines const& lines);
