// Device type plug-ins: shared libraries in the two plug-in folders that each add one device type to
// the device type registry, loaded at start-up and whenever a new file appears in a watched folder.
#pragma once

#include "devices/peripheral_factory.h"
#include "text/ustring.h"

#include <wx/fswatcher.h>

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>

class dvrDevice;

namespace dvr {

// The build's creator of plug-in devices (the application's constructPluginDev), given the type key
// and the plug-in's "devConstructor" address. The application object connects it; in the daemon it
// makes no device.
using PluginDeviceCreator = dvrDevice* (*)(char const* typeKey, void* userData);
void connectPluginDeviceCreator(PluginDeviceCreator creator);

// The creator every plug-in record carries: the connected creator's device, null while none is
// connected (plug-in types can then be listed and named but not instantiated). Any thread.
dvrDevice* createPluginDevice(char const* typeKey, void* userData);

// The plug-in library file names, "lib" + "VlxPlug_*" + ".so", as a wildcard pattern.
inline constexpr char pluginFilePattern[] = "libVlxPlug_*.so";

// Loads plug-in libraries from a system and a user plug-in folder and registers the device type each
// declares. A plug-in exports the C functions "type" and "longname", each returning a C string (the
// type key, ASCII, and the display name in the C library's multibyte encoding), and optionally an
// object "devConstructor", whose address becomes the record's user data. The record: sort key 0,
// creator createPluginDevice, no camera creator, not a camera, category IODevice.
//
// Every library file is tried once per loader, whether it loads or not, so a file that failed is not
// tried again (also not when it was replaced); loaded libraries are never unloaded, except one whose
// type another plug-in already declared, and one that declares no type.
//
// Threads: refresh takes the loader's lock; in the system it runs on the main thread (start-up and
// the watcher's events).
class PluginLoader {
public:
    using Registration = std::function<void(PeripheralFactory<dvrDevice>)>;

    // The folders as absolute paths; registration receives each record to register.
    PluginLoader(UString systemFolder, UString userFolder, Registration registration);
    ~PluginLoader() = default;
    PluginLoader(PluginLoader const&) = delete;
    PluginLoader& operator=(PluginLoader const&) = delete;

    // Scans the system folder, then the user folder (only the user folder when both are the same),
    // and loads every plain, not hidden file matching the pattern that was not tried before, in the
    // order the folder lists them. A folder that is missing or cannot be read is skipped. Logs the
    // user folder's path, and "Plug-in path: %s/%s" with a folder and its first matching file, at
    // debug level. A file that does not load: "plugin load failed: " and the loader's reason on
    // standard error. A library without "type" or "longname", or whose type key is empty or not ASCII:
    // an error logged, the library unloaded. A type key already loaded from a plug-in: the error
    // "A plug-in by the same type (%s) is already loaded.", the library unloaded. A key equal to a
    // built-in type's is not detected: the record is registered beside it.
    void refresh();

    UString const& systemFolder() const { return m_systemFolder; }
    UString const& userFolder() const { return m_userFolder; }

    // The full paths of every file tried so far.
    std::set<wxString> triedPluginPaths() const;
    // The type keys registered from plug-ins, in key order.
    std::set<std::string> loadedPluginTypes() const;

private:
    void scanFolder(UString const& folder);
    void tryLibrary(wxString const& path);

    UString const m_systemFolder;
    UString const m_userFolder;
    Registration const m_registration;
    mutable std::mutex m_lock;
    std::set<wxString> m_triedPluginPaths;            // guarded by m_lock
    std::map<std::string, void*> m_loadedPluginTypes; // library handles by type key; guarded by m_lock
};

// The process-wide loader: the installation's plug-in folders (path ids 103 and 104), registering into
// the device type registry; made on first use and kept until the process ends.
PluginLoader& pluginLoader();

} // namespace dvr

// Loads and registers every new plug-in of the process-wide loader. Called by the start-up before the
// settings file is replayed, and by the watcher.
void refreshPlugins();

// Watches plug-in folders for files created in them or renamed into them, and refreshes its loader on
// every such event. Events arrive through the active event loop, on its thread (the main thread).
class NewPluginWatcher : public wxFileSystemWatcher {
public:
    // Needs an active event loop (the framework's watcher cannot exist without one). The loader must
    // outlive the watcher.
    explicit NewPluginWatcher(dvr::PluginLoader& loader);
    ~NewPluginWatcher() override;

    // Watches, not recursively, the loader's system folder and then its user folder, each when it
    // exists now; a folder created later is never watched.
    void watchPluginFolders();

    // Logs "New file detected in plug-in folder %s" with the path the event names, then refreshes the
    // loader. The kind of event is not looked at.
    void react(wxFileSystemWatcherEvent& event);

private:
    dvr::PluginLoader& m_loader;
};

// The process-wide watcher, made by the first startPluginWatcher and never deleted; null before.
extern NewPluginWatcher* g_pluginWatcher;

// Creates g_pluginWatcher over the process-wide loader and makes it watch both plug-in folders. Does
// nothing when the watcher exists, and nothing yet while no event loop is active (a call from the
// event loop's start then creates it). Main thread.
void startPluginWatcher();
