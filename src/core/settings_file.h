// The tools of the settings writer: safe replacement of a file's bytes, comment lines, daily backup
// names, lines taken over from an imported file, the per-file write lock, and the one writer of
// settings-kind files (the settings file and the entity file).
#pragma once

#include "runtime/shared_object.h"
#include "text/ustring.h"

#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class wxString;

// Replaces the file's bytes: they go to the file's path + ".tmp" (created afresh, readable and
// writable by the owner only), which is flushed to the disk, renamed over the file, and the folder is
// flushed too, so the file holds either its old bytes or all the new ones. Empty once the new bytes
// are in place; on a failure before that the temporary file is removed, the file is as it was, and
// the answer is one of the fixed messages "Failed to open temporary settings file!", "Failed to write
// to settings file!" or "Failed to rename settings file!" (open and write failures are also logged as
// system errors). A failed folder sync after the rename leaves the new file in place: it is logged as
// a system error, the answer is empty, and synced (when given) is set false; synced is true only
// when the replacement is durable.
std::optional<dvr::UString> ReplaceFileContents(dvr::UString const& file, std::string const& bytes,
                                                bool* synced = nullptr);

// Copies the text to out with every line made a comment: each line start (position 0 and every
// position after a line feed inside the text) that is not NUL, line feed, form feed, carriage return
// or "#" is overwritten with "#" (a blank too), and a last character that is not a line feed, form
// feed or carriage return is overwritten with a line feed. True when nothing had to change. An
// empty text gives false and an empty out.
bool mustBeComment(dvr::UString& out, dvr::UString const& text);

// The daily backup of the file saved at t (seconds since 1970): in the file's name (not its folder)
// every ".conf" becomes "." + NN + ".conf", NN = the day of the year of t in UTC (0 for 1 January)
// modulo 14, two digits. A name without ".conf" gets "." + NN appended.
wxString generateBackupName(wxString const& file, std::time_t t);

// The lines of the import text that the POSIX extended regular expression matches (case-sensitive).
// Lines end at line feeds; each line taken keeps its own ending ("\r\n" when a carriage return stood
// before its line feed, otherwise "\n", also for a last line without one). Any other carriage return
// and every NUL inside a line are removed before the match, so no line taken over can carry a second
// command. An invalid pattern matches nothing.
dvr::UString selectImportedLines(dvr::UString const& pattern, dvr::UString const& importText);

// The per-file write lock: writers of files with the same bare name (after the path is normalised)
// take turns; writers of different names run in parallel. Locked for the locker's whole life. Map
// entries exist only while some locker holds or waits for them. Any thread.
class SettingsLocker {
public:
    explicit SettingsLocker(wxString const& file);
    ~SettingsLocker();
    SettingsLocker(SettingsLocker const&) = delete;
    SettingsLocker& operator=(SettingsLocker const&) = delete;

    // The number of map entries now (for tests).
    static std::size_t entryCount();

private:
    static std::mutex s_mapMutex;
    static std::map<wxString, dvrSharedObject<std::mutex>> s_fileMutexes; // guarded by s_mapMutex

    std::unique_ptr<wxString> m_key;
    dvrSharedObject<std::mutex> m_mutex;
};

namespace dvr {

// The writer behind dvrCore::writeSettings, usable without a core: stores the text (EF BB BF, then
// its UTF-8) as the file's content under the file's SettingsLocker, with the checksum companion and,
// when makeBackup is set, the daily backup of the current day (dvrTime::now) with its own companion.
// False without writing anything when the file already holds the text and verifies against its
// companion (a file that failed its check, or has no companion, is written even with the same text).
// With makeBackup the backup and its companion are written and verified first, then the file and
// its companion, so that a kill between any two steps leaves the file or a backup of the same or
// newer content intact. False when a step of the file failed, with the system error
// "settingsfilefail-" + file raised; true when file and companion are in place (the error is then
// resolved, except when the folder could not be synced after the new file was renamed into place:
// the file keeps its new bytes and companion, and the error is raised with the message "Failed to
// sync the settings folder to the disk!"). A failed backup raises "settingsfilebackupfail-" + file,
// the file is still written and the result depends on it alone; a successful one resolves it.
bool writeSettingsFile(UString const& file, UString const& text, bool makeBackup);

// The version text written into the settings file's header beside the product name; set once by the
// application object at start-up (empty until then). Any thread.
void setSettingsVersionText(UString const& version);
UString settingsVersionText();

// The text with every carriage return, line feed and NUL removed: a name or value written into the
// settings file can never end its line and start a command of its own.
UString settingsLineSafe(UString const& text);

} // namespace dvr
