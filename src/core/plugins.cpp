// Loading of device type plug-ins and the watcher of the plug-in folders.
#include "core/plugins.h"

#include "devices/type_registry.h"
#include "tools/path.h"

#include <wx/evtloop.h>
#include <wx/filename.h>
#include <wx/log.h>

#include <dlfcn.h>
#include <fnmatch.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

namespace {

using TextFunction = char const* (*)();

// The matching plain, not hidden files of the folder in the order it lists them; none when the
// folder is missing or cannot be read.
std::vector<std::string> pluginFiles(std::filesystem::path const& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error)
        return names;
    for (std::filesystem::directory_entry const& entry : entries) {
        std::string const name = entry.path().filename().string();
        std::error_code typeError;
        if (name.empty() || name[0] == '.' || !entry.is_regular_file(typeError))
            continue;
        if (::fnmatch(dvr::pluginFilePattern, name.c_str(), 0) == 0)
            names.push_back(name);
    }
    return names;
}

bool sameFolder(dvr::UString const& a, dvr::UString const& b)
{
    std::error_code error;
    bool const equivalent = std::filesystem::equivalent(a.getUTF8(), b.getUTF8(), error);
    return error ? a == b : equivalent;
}

// A type key from a plug-in: printable ASCII without spaces, as the console language needs it.
bool usableTypeKey(char const* key)
{
    if (key == nullptr || *key == '\0')
        return false;
    for (char const* c = key; *c != '\0'; ++c)
        if (static_cast<unsigned char>(*c) <= 0x20 || static_cast<unsigned char>(*c) >= 0x7F)
            return false;
    return true;
}

} // namespace

namespace dvr {

namespace {

std::atomic<PluginDeviceCreator> s_pluginDeviceCreator = nullptr;

} // namespace

void connectPluginDeviceCreator(PluginDeviceCreator creator)
{
    s_pluginDeviceCreator.store(creator);
}

dvrDevice* createPluginDevice(char const* typeKey, void* userData)
{
    PluginDeviceCreator const creator = s_pluginDeviceCreator.load();
    return creator != nullptr ? creator(typeKey, userData) : nullptr;
}

PluginLoader::PluginLoader(UString systemFolder, UString userFolder, Registration registration)
    : m_systemFolder(std::move(systemFolder)), m_userFolder(std::move(userFolder)),
      m_registration(std::move(registration))
{
}

void PluginLoader::refresh()
{
    std::lock_guard lock(m_lock);
    bool const oneFolder = sameFolder(m_systemFolder, m_userFolder);
    wxLogDebug("User plug-in folder: %s", m_userFolder.getWX());
    if (!oneFolder)
        scanFolder(m_systemFolder);
    scanFolder(m_userFolder);
}

std::set<wxString> PluginLoader::triedPluginPaths() const
{
    std::lock_guard lock(m_lock);
    return m_triedPluginPaths;
}

std::set<std::string> PluginLoader::loadedPluginTypes() const
{
    std::lock_guard lock(m_lock);
    std::set<std::string> keys;
    for (auto const& [key, library] : m_loadedPluginTypes)
        keys.insert(key);
    return keys;
}

void PluginLoader::scanFolder(UString const& folder)
{
    std::vector<std::string> const names = pluginFiles(std::filesystem::path(folder.getUTF8()));
    if (names.empty())
        return;
    wxLogDebug("Plug-in path: %s/%s", folder.getWX(), wxString::FromUTF8(names.front()));
    for (std::string const& name : names) {
        wxString const path = folder.getWX() + "/" + wxString::FromUTF8(name);
        // Noted before loading: a file is tried once, even when it fails or is replaced later.
        if (!m_triedPluginPaths.insert(path).second)
            continue;
        tryLibrary(path);
    }
}

void PluginLoader::tryLibrary(wxString const& path)
{
    void* const library = ::dlopen(path.utf8_str(), RTLD_NOW | RTLD_GLOBAL);
    if (library == nullptr) {
        char const* const reason = ::dlerror();
        std::fprintf(stderr, "plugin load failed: %s\n", reason != nullptr ? reason : "unknown reason");
        return;
    }
    void* const devConstructor = ::dlsym(library, "devConstructor");
    auto const type = reinterpret_cast<TextFunction>(::dlsym(library, "type"));
    auto const longname = reinterpret_cast<TextFunction>(::dlsym(library, "longname"));
    char const* const key = type != nullptr ? type() : nullptr;
    if (longname == nullptr || !usableTypeKey(key)) {
        wxLogError("The plug-in %s declares no usable device type; it is not loaded.", path);
        ::dlclose(library);
        return;
    }
    if (m_loadedPluginTypes.count(key) != 0) {
        wxLogError("A plug-in by the same type (%s) is already loaded.", wxString::FromAscii(key));
        ::dlclose(library);
        return;
    }
    m_loadedPluginTypes.emplace(key, library);
    m_registration(PeripheralFactory<dvrDevice>(0, key, longname(), &createPluginDevice, nullptr, devConstructor,
                                                Cameraness::NotCamera, DeviceCategory::IODevice));
}

PluginLoader& pluginLoader()
{
    static PluginLoader s_loader(getPath(dvrPath::InstalledPlugins), getPath(dvrPath::UserPlugins),
                                 &registerDeviceType);
    return s_loader;
}

} // namespace dvr

void refreshPlugins()
{
    dvr::pluginLoader().refresh();
}

NewPluginWatcher* g_pluginWatcher = nullptr;

NewPluginWatcher::NewPluginWatcher(dvr::PluginLoader& loader) : m_loader(loader)
{
    Bind(wxEVT_FSWATCHER, &NewPluginWatcher::react, this);
}

NewPluginWatcher::~NewPluginWatcher() = default;

void NewPluginWatcher::watchPluginFolders()
{
    for (dvr::UString const& folder : {m_loader.systemFolder(), m_loader.userFolder()}) {
        std::error_code error;
        if (std::filesystem::is_directory(folder.getUTF8(), error))
            Add(wxFileName::DirName(folder.getWX()), wxFSW_EVENT_CREATE | wxFSW_EVENT_RENAME);
    }
}

void NewPluginWatcher::react(wxFileSystemWatcherEvent& event)
{
    wxLogMessage("New file detected in plug-in folder %s", event.GetPath().GetFullPath());
    m_loader.refresh();
}

void startPluginWatcher()
{
    if (g_pluginWatcher != nullptr || wxEventLoopBase::GetActive() == nullptr)
        return;
    g_pluginWatcher = new NewPluginWatcher(dvr::pluginLoader());
    g_pluginWatcher->watchPluginFolders();
}
