// The installation in force and its base folders.
#include "tools/installation_layout.h"

#include "tools/brand.h"

#include <wx/filename.h>
#include <wx/stdpaths.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace dvr {

namespace {

std::mutex g_installationsLock;
// Every installation made, the one in force last; guarded by g_installationsLock. Never shrinks.
std::vector<std::unique_ptr<Installation>>& installations()
{
    // The list holds pointers, so growing it moves only those and never an Installation to which
    // references have been handed out.
    static std::vector<std::unique_ptr<Installation>> all;
    return all;
}
std::atomic<Installation const*> g_current{nullptr};

// Makes an installation of layout the one in force; g_installationsLock must be held.
Installation const& installLocked(InstallationLayout const& layout)
{
    // The installation is fully built and owned by the list before its address is published. If
    // construction throws, the former one stays in force. The release store pairs with the acquire
    // loads in current(), which read without the lock.
    installations().push_back(std::make_unique<Installation>(layout));
    g_current.store(installations().back().get(), std::memory_order_release);
    return *installations().back();
}

// True when path is base or lies inside it.
bool isWithin(std::string const& path, std::string const& base)
{
    // The character after the base must be a slash, so "/usr/share/abc" does not count as inside
    // "/usr/share/ab".
    return path.compare(0, base.size(), base) == 0 && (path.size() == base.size() || path[base.size()] == '/');
}

} // namespace

void setInstallationLayout(InstallationLayout const& layout)
{
    std::lock_guard lock(g_installationsLock);
    installLocked(layout);
}

InstallationLayout const& installationLayout()
{
    return Installation::current().layout();
}

Installation const& Installation::current()
{
    if (Installation const* current = g_current.load(std::memory_order_acquire))
        return *current;
    std::lock_guard lock(g_installationsLock);
    // Another thread may have installed a layout between the first load and taking the lock;
    // without this second look the default would replace it.
    if (Installation const* current = g_current.load(std::memory_order_acquire))
        return *current;
    return installLocked(InstallationLayout());
}

Installation::Installation(InstallationLayout const& layout) : m_layout(layout)
{
    wxString const executable =
        m_layout.executablePath.empty() ? wxStandardPaths::Get().GetExecutablePath() : m_layout.executablePath.getWX();
    wxFileName name(executable);
    name.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_TILDE | wxPATH_NORM_ABSOLUTE);
    wxString folder = name.GetPath(wxPATH_GET_VOLUME);
    // Later steps split folders at "/" only, so other separators are converted once here.
    folder.Replace("\\", "/");
    m_exeDirectory = UString::fromWX(folder);

    UString const product = UString::fromWX(extractProductFromBinaryName(name.GetName()));
    if (!m_layout.resourcesDirectory.empty())
        m_resourcesDirectory = m_layout.resourcesDirectory;
    else
        m_resourcesDirectory = UString::format("%s/%s/resources", m_layout.sharedDataRoot, product);
    m_installationSettingsFile = UString::format("%s/%s/installation.conf", m_layout.systemConfigRoot, product);
}

UString Installation::homeDirectory() const
{
    if (!m_layout.homeDirectory.empty())
        return m_layout.homeDirectory;
    char const* home = std::getenv("HOME");
    return home ? UString::fromLegacy(std::string(home)) : UString("/");
}

UString Installation::userConfigDirectory() const
{
    wxString const parent =
        m_layout.userConfigParent.empty() ? wxStandardPaths::Get().GetUserConfigDir() : m_layout.userConfigParent.getWX();
    // This is the member brandText, so the first call may load the brand file. loadBrandTexts must
    // therefore not ask for this folder: it would re-enter its own call_once.
    wxFileName const folder(parent, "." + brandText("configdirname").getWX());
    return UString::fromWX(folder.GetFullPath());
}

UString Installation::redirectToProjectDir(UString const& path) const
{
    UString const dataRoot = m_resourcesDirectory.beforeLast('/');
    if (!isWithin(path.getUTF8(), dataRoot.getUTF8()))
        return path;
    UString const project = m_exeDirectory.beforeLast('/');
    // With data root "/usr/share/x" and executable folder "/src/p/bin", "/usr/share/x/resources/a"
    // leaves "/resources/a". The brand folder under "/src/p" is tried first, then
    // "/src/p/resources/a".
    std::string const rest = path.getUTF8().substr(dataRoot.size());
    for (UString const& candidate : {project + "/brand/Vorelt/common", project}) {
        std::string const moved = candidate.getUTF8() + rest;
        std::error_code error;
        // With an error code, exists reports a failed lookup as false instead of throwing, so the
        // next candidate is tried.
        if (std::filesystem::exists(std::filesystem::path(moved), error))
            return UString::fromUTF8(moved);
    }
    return path;
}

std::map<UString, UString> const& Installation::brandTexts() const
{
    // If loading throws, the flag stays unset and the next caller tries again.
    std::call_once(m_brandOnce, [this] { m_brandTexts = loadBrandTexts(*this); });
    return m_brandTexts;
}

UString const& Installation::brandText(UString const& key) const
{
    // A static empty text lets a missing key return a lasting reference, and find, unlike
    // operator[], adds nothing to a map that other threads may be reading.
    static UString const none;
    auto const& texts = brandTexts();
    auto const entry = texts.find(key);
    return entry == texts.end() ? none : entry->second;
}

std::map<std::int32_t, Installation::Template> const& Installation::pathTable() const
{
    // The table needs its own flag, because expanding it reads the brand values and so may run the
    // other call_once inside this one.
    std::call_once(m_tableOnce, [this] { m_pathTable = expandPathTable(*this); });
    return m_pathTable;
}

} // namespace dvr
