// The recorder's folders and the move of the old configuration folder.
#include "app/folders.h"

#include "tools/brand.h"
#include "tools/path.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// The home folder's ".dvr" used to be the configuration folder of the product "Vorelt". Moving it
// to the brand's configuration folder keeps the settings, and the link keeps old paths through
// ".dvr" working.
void moveLegacyConfigFolder()
{
    if (getProductName() != "Vorelt")
        return;
    std::string const config = userConfigDirectory().getUTF8();
    std::size_t const slash = config.rfind('/');
    std::string const legacy = (slash == std::string::npos ? std::string() : config.substr(0, slash)) + "/.dvr";
    if (legacy == config)
        return;

    wxString const configWX = wxString::FromUTF8(config);
    wxString const legacyWX = wxString::FromUTF8(legacy);
    if (!wxDirExists(configWX) && wxDirExists(legacyWX))
        (void)::renameat2(AT_FDCWD, legacy.c_str(), AT_FDCWD, config.c_str(), RENAME_NOREPLACE);

    if (wxDirExists(configWX) && !wxDirExists(legacyWX)) {
        // The link's target is the folder's whole name: with a dot inside the brand's folder name
        // ("vorelt.test") the name without its extension would leave the link pointing nowhere.
        wxString const name = wxFileName(configWX).GetFullName();
        (void)::symlink(name.utf8_str().data(), legacy.c_str());
    }
}

} // namespace

bool createMissingFolders()
{
    moveLegacyConfigFolder();

    wxString const heartbeatFolder = wxFileName(getPath(dvrPath::HeartbeatFile).getWX()).GetPath();

    std::vector<std::pair<dvrPath, int>> const folders = {
        {dvrPath::ProductFolder, 0755}, {dvrPath::ConfigFolder, 0700}, {dvrPath::UserPlugins, 0755},
        {dvrPath::Gallery, 0755},       {dvrPath::Layouts, 0755},      {dvrPath::Bookmarks, 0755},
        {dvrPath::Cache, 0755},         {dvrPath::Images, 0755},
    };
    int failures = 0;
    for (auto const& [id, mode] : folders)
        if (!mkdirIfNotThere(getPath(id), mode))
            ++failures;
    if (!mkdirIfNotThere(dvr::UString::fromWX(heartbeatFolder), 0700))
        ++failures;
    return failures == 0;
}

bool mkdirIfNotThere(dvr::UString const& path, int mode)
{
    wxString const text = path.getWX();
    if (!text.empty() && wxDirExists(text))
        return true;

    std::vector<wxString> pieces(1);
    for (wxUniChar const c : text) {
        if (c == '/' || c == '\\')
            pieces.emplace_back();
        else
            pieces.back() += c;
    }
    if (pieces.back().empty())
        pieces.pop_back();

    wxString prefix;
    bool outcome = false;
    for (wxString const& piece : pieces) {
        prefix += piece;
        wxLogDebug("%s", prefix);
        if (!prefix.empty() && !wxDirExists(prefix))
            outcome = wxMkdir(prefix, mode);
        prefix += "/";
    }
    return outcome;
}
