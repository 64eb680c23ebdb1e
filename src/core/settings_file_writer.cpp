// Writing settings-kind files: safe replacement, checksum companions, daily backups and the per-file
// write lock.
#include "core/settings_file.h"

#include "core/system_errors.h"
#include "text/checksum_file.h"
#include "text/file_reading.h"
#include "text/file_writing.h"
#include "tools/time.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/string.h>

#include <cerrno>
#include <fcntl.h>
#include <regex.h>
#include <string_view>
#include <unistd.h>

namespace {

constexpr char s_byteOrderMark[] = "\xEF\xBB\xBF";

std::string fileSystemName(wxString const& path)
{
    wxCharBuffer const name = path.fn_str();
    return name.data() == nullptr ? std::string() : std::string(name.data(), name.length());
}

// Makes a rename inside the file's folder durable; file systems that cannot sync a folder count as
// done.
bool syncFolderOf(std::string const& file)
{
    std::size_t const slash = file.rfind('/');
    return dvr::syncFolder(slash == std::string::npos ? std::string(".") : file.substr(0, slash + 1));
}

// Whether the file holds the text: its bytes, without a leading byte-order mark, are the text's UTF-8.
bool holdsText(dvr::UString const& file, dvr::UString const& text)
{
    dvr::WholeFile current = dvr::readRegularFile(file);
    if (current.status != dvr::WholeFile::Status::Read)
        return false;
    std::string_view bytes = current.bytes;
    if (bytes.starts_with(s_byteOrderMark))
        bytes.remove_prefix(3);
    return bytes == text.getUTF8();
}

std::mutex s_versionLock;
dvr::UString s_versionText; // guarded by s_versionLock

} // namespace

std::optional<dvr::UString> ReplaceFileContents(dvr::UString const& file, std::string const& bytes, bool* synced)
{
    if (synced != nullptr)
        *synced = false;
    wxString const temporary = file.getWX() + ".tmp";
    std::string const target = fileSystemName(file.getWX());
    std::string const twin = fileSystemName(temporary);
    // A stale twin of an interrupted run goes first; the twin is then created exclusively, so a link
    // put in its place is never followed, and only the owner may read it.
    ::unlink(twin.c_str());
    int const fd = target.empty() ? -1 : ::open(twin.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        wxLogSysError("Failed to open tempFileName %s", temporary);
        return dvr::US("Failed to open temporary settings file!");
    }
    bool const written = dvr::writeAllBytes(fd, bytes) && ::fsync(fd) == 0;
    bool const closed = ::close(fd) == 0;
    if (!written || !closed) {
        wxLogSysError("Failed to write or close tempFileName %s", temporary);
        ::unlink(twin.c_str());
        return dvr::US("Failed to write to settings file!");
    }
    if (::rename(twin.c_str(), target.c_str()) != 0) {
        ::unlink(twin.c_str());
        return dvr::US("Failed to rename settings file!");
    }
    // The new bytes are in place: a failed sync now only means the rename may not survive a power
    // loss, so it is reported and the new file kept.
    bool const durable = syncFolderOf(target);
    if (!durable)
        wxLogSysError("Failed to sync the folder of %s", file.getWX());
    if (synced != nullptr)
        *synced = durable;
    return std::nullopt;
}

bool mustBeComment(dvr::UString& out, dvr::UString const& text)
{
    std::wstring line = text.getWX().ToStdWstring();
    if (line.empty()) {
        out = dvr::UString();
        return false;
    }
    bool changed = false;
    auto const keepsStart = [](wchar_t c) { return c == L'\0' || c == L'\n' || c == L'\f' || c == L'\r' || c == L'#'; };
    for (std::size_t start = 0; start < line.size();) {
        if (!keepsStart(line[start])) {
            line[start] = L'#';
            changed = true;
        }
        std::size_t const feed = line.find(L'\n', start);
        if (feed == std::wstring::npos)
            break;
        start = feed + 1;
    }
    wchar_t& last = line.back();
    if (last != L'\n' && last != L'\f' && last != L'\r') {
        last = L'\n';
        changed = true;
    }
    out = dvr::UString::fromWX(wxString(line));
    return !changed;
}

wxString generateBackupName(wxString const& file, std::time_t t)
{
    std::tm utc{};
    gmtime_r(&t, &utc);
    wxString const slot = wxString::Format(".%02d", utc.tm_yday % 14);
    std::size_t const slash = file.find_last_of('/');
    std::size_t const nameStart = slash == wxString::npos ? 0 : slash + 1;
    wxString name = file.substr(nameStart);
    if (name.Replace(".conf", slot + ".conf") == 0)
        name += slot;
    return file.substr(0, nameStart) + name;
}

dvr::UString selectImportedLines(dvr::UString const& pattern, dvr::UString const& importText)
{
    regex_t expression;
    if (::regcomp(&expression, pattern.getUTF8().c_str(), REG_EXTENDED | REG_NOSUB) != 0)
        return dvr::UString();
    std::string const& text = importText.getUTF8();
    std::string selected;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        bool const crlf = !line.empty() && line.back() == '\r';
        if (crlf)
            line.pop_back();
        // The reader ends a line at a carriage return too: one left inside the line would start a
        // command of its own, and a NUL would hide the rest of the line from the match.
        std::erase_if(line, [](char c) { return c == '\r' || c == '\0'; });
        if (::regexec(&expression, line.c_str(), 0, nullptr, 0) == 0) {
            selected += line;
            selected += crlf ? "\r\n" : "\n";
        }
        start = end + 1;
    }
    ::regfree(&expression);
    return dvr::UString::fromUTF8(std::move(selected));
}

std::mutex SettingsLocker::s_mapMutex;
std::map<wxString, dvrSharedObject<std::mutex>> SettingsLocker::s_fileMutexes;

SettingsLocker::SettingsLocker(wxString const& file)
{
    wxFileName path(file);
    path.Normalize(wxPATH_NORM_ENV_VARS | wxPATH_NORM_DOTS | wxPATH_NORM_TILDE | wxPATH_NORM_ABSOLUTE);
    m_key = std::make_unique<wxString>(path.GetFullName());
    {
        std::lock_guard lock(s_mapMutex);
        dvrSharedObject<std::mutex>& entry = s_fileMutexes[*m_key];
        if (!entry)
            entry.attach(new std::mutex);
        m_mutex = entry;
    }
    m_mutex->lock();
}

SettingsLocker::~SettingsLocker()
{
    std::lock_guard lock(s_mapMutex);
    m_mutex->unlock();
    // Every locker takes and lets go of its hold under the map's lock, so the count is exact: when
    // only the map entry is left, nobody else holds or waits for the file. (Letting go after the
    // lock would leave the entry behind when the next holder ends in between.)
    m_mutex = dvrSharedObject<std::mutex>();
    auto const entry = s_fileMutexes.find(*m_key);
    if (entry != s_fileMutexes.end() && entry->second.referenceCount() == 1)
        s_fileMutexes.erase(entry);
}

std::size_t SettingsLocker::entryCount()
{
    std::lock_guard lock(s_mapMutex);
    return s_fileMutexes.size();
}

namespace dvr {

UString settingsLineSafe(UString const& text)
{
    std::string const& bytes = text.getUTF8();
    if (bytes.find_first_of(std::string("\r\n\0", 3)) == std::string::npos)
        return text;
    std::string safe = bytes;
    std::erase_if(safe, [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
    return UString::fromUTF8(std::move(safe));
}

void setSettingsVersionText(UString const& version)
{
    std::lock_guard lock(s_versionLock);
    s_versionText = version;
}

UString settingsVersionText()
{
    std::lock_guard lock(s_versionLock);
    return s_versionText;
}

bool writeSettingsFile(UString const& file, UString const& text, bool makeBackup)
{
    SettingsLocker const locker(file.getWX());

    // A file that verifies only through a pending companion is written again, so its companion is
    // brought up to date.
    if (holdsText(file, text) && checkSHA1sumForFile(file, PendingCompanion::Ignored))
        return false;

    std::string const bytes = s_byteOrderMark + text.getUTF8();
    // The day's backup goes first, verified, and the file after it: at every moment either the file
    // verifies against its companion or the backup does with the same content or newer, so a kill
    // between any two renames never sends the recovery back to an older day.
    if (makeBackup) {
        UString const backup = UString::fromWX(generateBackupName(file.getWX(), dvrTime::now().secs()));
        if (!ReplaceFileContents(backup, bytes) && writeSHA1sumFileForContent(backup, bytes) &&
            checkSHA1sumForFile(backup))
            resolveSettingsBackupFailure(file);
        else
            raiseSettingsBackupFailure(file, backup);
    } else {
        // Without a backup, a kill between the file's rename and its companion's would leave a new
        // file that does not verify, and recovery would fall back to an older day's backup. The
        // pending companion announces the new content first, so the file verifies at every moment.
        // Where it cannot be written the file cannot either, and that failure is the one reported.
        writePendingSHA1sumForContent(file, bytes);
    }

    bool synced = false;
    if (std::optional<UString> const failure = ReplaceFileContents(file, bytes, &synced)) {
        raiseSettingsFileFailure(file, *failure);
        return false;
    }
    // The new file is in place: it gets its companion whatever happens next, or the next start would
    // take it for damaged and go back to a backup.
    if (!writeSHA1sumFileForContent(file, bytes)) {
        raiseSettingsFileFailure(file, US("Failed to write the checksum file of the settings file!"));
        return false;
    }
    if (!makeBackup)
        removePendingSHA1sum(file);
    if (synced)
        resolveSettingsFileFailure(file);
    else
        raiseSettingsFileFailure(file, US("Failed to sync the settings folder to the disk!"));
    return true;
}

} // namespace dvr
