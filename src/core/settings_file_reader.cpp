// The settings file read back at start-up, with recovery from its daily backups.
#include "core/settings_file_reader.h"


#include "core/command_parser.h"
#include "core/console.h"
#include "core/core.h"
#include "core/settings_file.h"
#include "rules/rule_set.h"
#include "runtime/login_state.h"
#include "text/checksum_file.h"
#include "text/file_reading.h"
#include "tools/command.h"

#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/string.h>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char s_byteOrderMark[] = "\xEF\xBB\xBF";

dvr::UString inFolder(dvr::UString const& folder, char const* name)
{
    return dvr::UString::fromUTF8(folder.getUTF8() + "/" + name);
}

// Why a file that was read must not be replayed: it belongs to someone else, or others may write it.
std::optional<dvr::UString> untrusted(dvr::UString const& path, dvr::WholeFile const& file)
{
    if (file.owner != ::geteuid())
        return dvr::UString::format("%s: belongs to another user (user id %d); it is replayed with every right, so "
                                    "it must belong to the user running the recorder",
                                    path, static_cast<int>(file.owner));
    if ((file.mode & (S_IWGRP | S_IWOTH)) != 0)
        return dvr::UString::format("%s: can be written by others (mode %04o); it is replayed with every right, so "
                                    "only its owner may write it (chmod 600)",
                                    path, static_cast<int>(file.mode));
    return std::nullopt;
}

// The file read whole, or why it must not be used (missing: empty bytes, no answer).
std::optional<dvr::UString> readTrusted(dvr::UString const& path, dvr::WholeFile& file)
{
    file = dvr::readRegularFile(path);
    if (file.status == dvr::WholeFile::Status::Refused)
        return file.error;
    if (file.status == dvr::WholeFile::Status::Read)
        return untrusted(path, file);
    return std::nullopt;
}

// A backup that may stand in for the settings file, and when its content was written.
struct Candidate {
    std::string path;
    timespec written{};
};

bool writtenLater(timespec const& a, timespec const& b)
{
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

} // namespace

bool isSettingsFileIntact(wxString const& path)
{
    if (!wxFileExists(dvr::SHA1sumFileName(path)))
        return true;
    return dvr::checkSHA1sumForFile(dvr::UString::fromWX(path));
}

std::optional<dvr::UString> settingsFileRefusal(dvr::UString const& path)
{
    dvr::WholeFile file;
    return readTrusted(path, file);
}

SettingsFileCheck recoverSettingsFile(dvr::UString const& folder, dvr::UString const& path)
{
    std::optional<Candidate> chosen;
    if (DIR* const entries = ::opendir(folder.getUTF8().c_str())) {
        while (dirent const* const entry = ::readdir(entries)) {
            if (::fnmatch("dvr.??.conf", entry->d_name, 0) != 0)
                continue;
            Candidate candidate{folder.getUTF8() + "/" + entry->d_name};
            struct stat status {};
            // Only regular files can stand in for the settings file; they are examined before the
            // checksum reads them, so that a FIFO of that name cannot stall the start.
            if (::stat(candidate.path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
                continue;
            dvr::UString const name = dvr::UString::fromUTF8(candidate.path);
            if (settingsFileRefusal(name) || !isSettingsFileIntact(name.getWX()))
                continue;
            candidate.written = status.st_mtim;
            if (!chosen || writtenLater(candidate.written, chosen->written))
                chosen = std::move(candidate);
        }
        ::closedir(entries);
    }
    if (!chosen)
        return SettingsFileCheck::NoBackup;

    // Copy results are not checked: a file that stays damaged is replayed as it is. The kept copy is
    // owner-only, as every file that ReplaceFileContents writes: it may hold passwords typed in clear.
    ReplaceFileContents(settingsFileKeptCopy(folder), dvr::readRegularFile(path).bytes);
    std::string const backup = dvr::readRegularFile(dvr::UString::fromUTF8(chosen->path)).bytes;
    if (!ReplaceFileContents(path, backup))
        dvr::writeSHA1sumFileForContent(path, backup);
    return SettingsFileCheck::ReplacedByBackup;
}

dvr::UString settingsFileKeptCopy(dvr::UString const& folder)
{
    return inFolder(folder, "dvr-corruption-suspected.conf");
}

dvr::UString settingsFileCheckReport(SettingsFileCheck check, dvr::UString const& folder)
{
    dvr::UString const path = inFolder(folder, "dvr.conf");
    dvr::UString const companion = dvr::SHA1sumFileName(path);
    switch (check) {
    case SettingsFileCheck::Intact:
        return {};
    case SettingsFileCheck::ReplacedByBackup:
        return dvr::UString::format(
            "The settings file %s does not match its checksum file %s (changed outside the recorder, or "
            "damaged): it was replaced with its newest intact backup, and the file as it was is kept as %s. "
            "To use a file edited by hand, stop the recorder, put it in place and write its checksum file "
            "with \"sha1sum dvr.conf > .dvr.conf.SHA1SUM\" in that folder.",
            path, companion, settingsFileKeptCopy(folder));
    case SettingsFileCheck::NoBackup:
        return dvr::UString::format(
            "The settings file %s does not match its checksum file %s (changed outside the recorder, or "
            "damaged), and no intact backup was found: it is read as it is.",
            path, companion);
    }
    return {};
}

dvr::UString SettingsFileLines::text(std::size_t index) const
{
    std::size_t const start = index == 0 ? 0 : m_ends[index - 1];
    return dvr::UString::fromUTF8(m_text.substr(start, m_ends[index] - start));
}

dvrCommand SettingsFileLines::command(std::size_t index) const
{
    return parseCommand(text(index));
}

void SettingsFileLines::reserve(std::size_t bytes, std::size_t lines)
{
    m_text.reserve(m_text.size() + bytes);
    m_ends.reserve(m_ends.size() + lines);
}

void SettingsFileLines::append(std::string_view line)
{
    m_text.append(line);
    m_ends.push_back(m_text.size());
}

void SettingsFileLines::clear()
{
    m_text.clear();
    m_ends.clear();
}

void parseSettingsFile(std::string const& bytes, SettingsFileLines& lines)
{
    bool const utf8 = bytes.compare(0, 3, s_byteOrderMark) == 0;
    // Held in one piece each, so that a large file is not copied over and over as the lines grow.
    lines.reserve(bytes.size(), static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1);
    bool first = true;
    std::size_t start = 0;
    while (start < bytes.size()) {
        start = bytes.find_first_not_of("\r\n", start);
        if (start == std::string::npos)
            break;
        std::size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = bytes.size();
        std::string_view line(bytes.data() + start, end - start);
        start = end;
        if (first && utf8)
            line.remove_prefix(3);
        first = false;
        if (line.empty() || line[0] == '#')
            continue;
        // The text is taken through UString either way, so that invalid UTF-8 is made valid exactly as
        // the console would see it.
        if (utf8)
            lines.append(dvr::UString::fromUTF8(std::string(line)).getUTF8());
        else
            lines.append(dvr::UString::fromLegacy(std::string(line)).getUTF8());
    }
}

std::optional<dvr::UString> readSettingsFile(dvr::UString const& folder, SettingsFileLines& lines,
                                             SettingsFileCheck* check)
{
    dvr::UString const path = inFolder(folder, "dvr.conf");
    wxString const twin = path.getWX() + ".tmp";
    if (!wxFileExists(path.getWX()) && wxFileExists(twin))
        wxRenameFile(twin, path.getWX(), false);

    dvr::WholeFile file;
    if (std::optional<dvr::UString> const refusal = readTrusted(path, file))
        return refusal;

    SettingsFileCheck outcome = SettingsFileCheck::Intact;
    if (file.status == dvr::WholeFile::Status::Read && !isSettingsFileIntact(path.getWX())) {
        outcome = recoverSettingsFile(folder, path);
        if (outcome == SettingsFileCheck::ReplacedByBackup) {
            file = dvr::WholeFile();
            if (std::optional<dvr::UString> const refusal = readTrusted(path, file))
                return refusal;
        }
    }
    if (outcome != SettingsFileCheck::Intact)
        wxLogError("%s", settingsFileCheckReport(outcome, folder).getWX());
    if (check != nullptr)
        *check = outcome;
    parseSettingsFile(file.bytes, lines);
    return std::nullopt;
}

void replaySettings(SettingsFileLines const& lines)
{
    dvr::LoginState::SystemScope const system;
    dvrCore* const core = g_core;
    bool ruleLineKept = false;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        dvr::UString const text = lines.text(index);
        dvrCommand const command = parseCommand(text);
        // The writer never writes "quit". Run here, it would stop the watchdog and hold capture for
        // good before the interface object exists, so the start-up would go on to run a recorder that
        // neither records nor reports that it is alive.
        if (command.command == dvr::US("quit")) {
            wxLogWarning("The line \"quit\" of the settings file is not run at start-up.");
            continue;
        }
        if (core != nullptr && core->keptSettingsLines().keep(text, command, *core))
            continue;
        // A rule node the rule set refuses stays in the file rather than going with the next save,
        // and the owner line that follows it stays with it: without it the node would later read as
        // the system's.
        bool const ownerOfKeptLine = std::exchange(ruleLineKept, false) && command.command == dvr::US("ruleowner");
        if (ownerOfKeptLine && core != nullptr) {
            core->keptSettingsLines().keepRuleLine(text);
            continue;
        }
        if (command.command == dvr::US("addrulenode") && command.params > 0) {
            dvrRuleSet* const rules = g_ruleset;
            if (rules != nullptr && !rules->Create(command) && core != nullptr) {
                core->keptSettingsLines().keepRuleLine(text);
                ruleLineKept = true;
            }
            continue;
        }
        runCommand(command);
    }
    if (core != nullptr)
        core->keptSettingsLines().report();
}
