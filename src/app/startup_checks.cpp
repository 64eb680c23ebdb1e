// The folder and settings-file checks of start-up.
#include "app/startup_checks.h"

#include "app/folders.h"
#include "core/settings_file_reader.h"
#include "tools/path.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Why the folder cannot hold the recorder's files, or nothing.
std::optional<dvr::UString> unwritableFolder(char const* what, dvr::UString const& folder)
{
    struct stat status {};
    // stat follows symbolic links, so a link to a folder passes and a dangling link fails here.
    if (::stat(folder.getUTF8().c_str(), &status) != 0)
        return dvr::UString::format("Start-up stopped: the %s %s cannot be used: %s", what, folder,
                                    std::strerror(errno));
    if (!S_ISDIR(status.st_mode))
        return dvr::UString::format("Start-up stopped: the %s %s is not a folder", what, folder);
    // Adding files to a folder takes both rights, write and search. On a file system mounted
    // read-only access fails too, even where the mode bits would allow writing.
    if (::access(folder.getUTF8().c_str(), W_OK | X_OK) != 0)
        return dvr::UString::format("Start-up stopped: the %s %s cannot be written: %s", what, folder,
                                    std::strerror(errno));
    return std::nullopt;
}

} // namespace

std::optional<dvr::UString> prepareFolders()
{
    dvr::UString const home = homeDirectory();
    struct stat status {};
    if (::stat(home.getUTF8().c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        return dvr::UString::format("Start-up stopped: the home folder %s does not exist", home);
    // The result is not used: a folder such as the gallery that could not be made does not stop
    // the start. The two folders the recorder cannot do without are checked next.
    createMissingFolders();
    if (std::optional<dvr::UString> problem = unwritableFolder("product folder", getPath(dvrPath::ProductFolder)))
        return problem;
    return unwritableFolder("configuration folder", getPath(dvrPath::ConfigFolder));
}

std::optional<dvr::UString> checkSettingsFiles()
{
    // The settings file comes first; the first refusal ends the loop, so only one reason is
    // reported even if both files are refused.
    for (dvr::UString const& file :
         {getPath(dvrPath::SettingsFile), getPathWithParams(dvrPathWithParams::ConfigFile, 1, "entities.conf", {}, {})})
        if (std::optional<dvr::UString> const refusal = settingsFileRefusal(file))
            return dvr::UString::format("Start-up stopped: %s", *refusal);
    return std::nullopt;
}
