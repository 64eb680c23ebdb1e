// The settings file read back at start-up, with recovery from its daily backups.
#include "core/settings_file_reader.h"

#include "core/command_parser.h"
#include "core/console.h"
#include "core/core.h"
#include "core/settings_file.h"
#include "runtime/login_state.h"
#include "text/checksum_file.h"
#include "text/file_reading.h"
#include "tools/command.h"

#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/string.h>

#include <cstdio>
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

namespace {

constexpr char s_byteOrderMark[] = "\xEF\xBB\xBF";

std::string readAll(dvr::UString const& path)
{
    return wxFileExists(path.getWX()) ? dvr::readFile(path, 0, -1) : std::string();
}

dvr::UString inFolder(dvr::UString const& folder, char const* name)
{
    return dvr::UString::fromUTF8(folder.getUTF8() + "/" + name);
}

} // namespace

bool isSettingsFileIntact(wxString const& path)
{
    if (!wxFileExists(dvr::SHA1sumFileName(path)))
        return true;
    return dvr::checkSHA1sumForFile(dvr::UString::fromWX(path));
}

SettingsFileCheck recoverSettingsFile(dvr::UString const& folder, dvr::UString const& path)
{
    std::string chosen;
    std::time_t chosenTime = 0;
    if (DIR* const entries = ::opendir(folder.getUTF8().c_str())) {
        while (dirent const* const entry = ::readdir(entries)) {
            if (::fnmatch("dvr.??.conf", entry->d_name, 0) != 0)
                continue;
            std::string const candidate = folder.getUTF8() + "/" + entry->d_name;
            if (!isSettingsFileIntact(wxString::FromUTF8(candidate)))
                continue;
            struct stat status {};
            // Only regular files can stand in for the settings file.
            if (::stat(candidate.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
                continue;
            if (chosen.empty() || status.st_mtime > chosenTime) {
                chosen = candidate;
                chosenTime = status.st_mtime;
            }
        }
        ::closedir(entries);
    }
    if (chosen.empty())
        return SettingsFileCheck::NoBackup;

    // Copy results are not checked: a file that stays damaged is replayed as it is.
    ReplaceFileContents(inFolder(folder, "dvr-corruption-suspected.conf"), readAll(path));
    std::string const backup = readAll(dvr::UString::fromUTF8(chosen));
    if (!ReplaceFileContents(path, backup))
        dvr::writeSHA1sumFileForContent(path, backup);
    return SettingsFileCheck::ReplacedByBackup;
}

void parseSettingsFile(std::string const& bytes, std::vector<SettingsFileLine>& lines)
{
    bool const utf8 = bytes.compare(0, 3, s_byteOrderMark) == 0;
    bool first = true;
    std::size_t start = 0;
    while (start < bytes.size()) {
        start = bytes.find_first_not_of("\r\n", start);
        if (start == std::string::npos)
            break;
        std::size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        start = end;
        if (first && utf8)
            line.erase(0, 3);
        first = false;
        if (line.empty() || line[0] == '#')
            continue;
        dvr::UString text = utf8 ? dvr::UString::fromUTF8(std::move(line)) : dvr::UString::fromLegacy(line);
        dvrCommand command = parseCommand(text);
        lines.push_back(SettingsFileLine{std::move(text), std::move(command)});
    }
}

void readSettingsFile(dvr::UString const& folder, std::vector<SettingsFileLine>& lines, SettingsFileCheck* check)
{
    dvr::UString const path = inFolder(folder, "dvr.conf");
    wxString const twin = path.getWX() + ".tmp";
    if (!wxFileExists(path.getWX()) && wxFileExists(twin))
        wxRenameFile(twin, path.getWX(), false);

    SettingsFileCheck outcome = SettingsFileCheck::Intact;
    if (!isSettingsFileIntact(path.getWX()))
        outcome = recoverSettingsFile(folder, path);
    if (check != nullptr)
        *check = outcome;

    if (wxFileExists(path.getWX()))
        parseSettingsFile(dvr::readFile(path, 0, -1), lines);
}

void replaySettings(std::vector<SettingsFileLine> const& lines)
{
    dvr::LoginState::SystemScope const system;
    dvrCore* const core = g_core;
    for (SettingsFileLine const& line : lines) {
        // The writer never writes "quit". Run here, it would stop the watchdog and hold capture for
        // good before the interface object exists, so the start-up would go on to run a recorder that
        // neither records nor reports that it is alive.
        if (line.command.command == dvr::US("quit")) {
            wxLogWarning("The line \"quit\" of the settings file is not run at start-up.");
            continue;
        }
        if (core != nullptr && core->keptSettingsLines().keep(line.text, line.command, *core))
            continue;
        runCommand(line.command);
    }
    if (core != nullptr)
        core->keptSettingsLines().report();
}
