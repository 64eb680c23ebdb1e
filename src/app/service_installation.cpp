// Every service of the process and the implementation that answers it.
#include "app/service_installation.h"

#include "app/builtin_resources.h"
#include "app/ok_thread.h"
#include "app/rtsp_urls.h"
#include "app/system_windows_services.h"

#include "codecs/picture_codecs.h"
#include "core/console.h"
#include "core/core.h"
#include "core/event_services.h"
#include "core/rule_probes.h"
#include "core/session_cameras.h"
#include "database/record_source_database.h"
#include "database/time_lookup.h"
#include "devices/camera.h"
#include "devices/camera_addresses.h"
#include "devices/device.h"
#include "devices/type_registry.h"
#include "dewarp/object_tree_services.h"
#include "editors/settings_transfer.h"
#include "image/logo_picture.h"
#include "link/client_frame_caches.h"
#include "link/client_frame_reading.h"
#include "link/client_link_playback.h"
#include "link/device_client.h"
#include "network/network_adapter.h"
#include "objects/core_services.h"
#include "playback/link_playback.h"
#include "playback/playback_sessions.h"
#include "playback/session_camera_services.h"
#include "playback/view_index_sql.h"
#include "records/frame_link.h"
#include "records/record_indexes.h"
#include "rules/event_services.h"
#include "rules/rule_services.h"
#include "server/server_services.h"
#include "store/remote_frame_caches.h"
#include "store/store_frame_caches.h"
#include "tools/path.h"
#include "web/server/web_server_services.h"
#include "web/ui/web_login_cookies.h"
#include "web/ui/web_ui_page_factory.h"
#include "windows/editor_dialog_makers.h"

#include <mutex>

namespace dvr {

// The dewarpers' view of the core's object list: empty while there is no core. Defined here, not in
// an anonymous namespace, because the installation holds one.
class CoreDewarperObjectTree final : public DewarperObjectTree {
public:
    std::vector<dvrSharedObject<dvrObject>> objects() override
    {
        dvrCore const* const core = g_core;
        if (core == nullptr)
            return {};
        dvrSharedObject<dvrCore::ObjectList const> const list = core->getObjects();
        return list ? *list : std::vector<dvrSharedObject<dvrObject>>();
    }
    dvrSharedObject<dvrObject> object(UString const& name) override
    {
        dvrCore const* const core = g_core;
        return core != nullptr ? core->getObject(name) : dvrSharedObject<dvrObject>();
    }
};

// The recorder's logo, of exported clips and rendered streams: the built-in picture "logo.png".
class ResourceLogo final : public LogoPicture {
public:
    dvrImage logo() override { return ::resources::logo.getImage(); }
};

// The cameras' RTSP addresses from the core's server device and the host's adapters as they are now.
class DaemonCameraAddresses final : public CameraAddresses {
public:
    void refresh(dvrCamera& camera) override { refreshRTSPURLs(g_core, camera, getNetworkAdapters()); }
};

// The watchdog thread, when one runs, watches what the servers register with it.
static void watchdogThreadAdd(void* key, int timeoutSeconds, char const* name)
{
    if (dvrSharedObject<dvrOKThread> const watchdog = getOkThread())
        watchdog->add(key, timeoutSeconds, name);
}

static void watchdogThreadReport(void* key)
{
    if (dvrSharedObject<dvrOKThread> const watchdog = getOkThread())
        watchdog->report(key);
}

static void watchdogThreadRemove(void* key)
{
    if (dvrSharedObject<dvrOKThread> const watchdog = getOkThread())
        watchdog->remove(key);
}

// The recorder protocol server's view of the process-wide console, g_core's lists and the watchdog
// thread: while there is no core nothing is found or added, while no watchdog runs nothing is watched.
class DaemonServerServices final : public ServerServices {
public:
    void parseAndQueue(UString const& line) override { ::parseAndQueue(line); }
    dvrSharedObject<dvrDevice> getDevice(UString const& name) override
    {
        dvrCore const* const core = g_core;
        return core != nullptr ? core->devices().getDevice(name) : dvrSharedObject<dvrDevice>();
    }
    dvrSharedObject<dvrCamera> getCamera(UString const& name) override
    {
        dvrCore* const core = g_core;
        return core != nullptr ? core->devices().getCamera(name) : dvrSharedObject<dvrCamera>();
    }
    bool addDevice(dvrSharedObject<dvrDevice> const& device) override
    {
        dvrCore* const core = g_core;
        return core != nullptr && core->add(dvrSharedObject<dvrObject>(device));
    }
    std::vector<dvrSharedObject<dvrDevice>> getDevicesOfType(UString const& typeKey) override
    {
        dvrCore const* const core = g_core;
        std::vector<dvrSharedObject<dvrDevice>> found;
        // The id lookup is the registry's read that any thread may make.
        if (core == nullptr || getDeviceTypeId(typeKey) == 0)
            return found;
        if (dvrSharedObject<dvrCore::DeviceList const> const devices = core->devices().getDevices())
            for (dvrSharedObject<dvrDevice> const& device : *devices)
                if (device && device->getType() == typeKey)
                    found.push_back(device);
        return found;
    }
    void watchdogAdd(void* key, int timeoutSeconds, char const* name) override
    {
        watchdogThreadAdd(key, timeoutSeconds, name);
    }
    void watchdogReport(void* key) override { watchdogThreadReport(key); }
    void watchdogRemove(void* key) override { watchdogThreadRemove(key); }
};

// The settings pages' export and import of g_core's settings file.
class DaemonSettingsTransfer final : public SettingsTransfer {
public:
    bool createSettings(UString& text) override
    {
        dvrCore const* const core = g_core;
        return core != nullptr && loginHasRights(US("c_setup")) && core->createSettings(text, std::nullopt);
    }
    void queueImportSettings(UString const& text, std::uint16_t mask) override
    {
        if (dvrCore* const core = g_core)
            core->queueImportSettings(text, mask);
    }
};

// The web server's view of g_core's settings text, the watchdog thread and
// the installation's secrets, which live in an owner-only file of the configuration folder.
class DaemonWebServerServices final : public WebServerServices {
public:
    bool createSettings(UString& text) override
    {
        dvrCore const* const core = g_core;
        return core != nullptr && core->createSettings(text, std::nullopt);
    }
    void watchdogAdd(void* key, int timeoutSeconds, char const* name) override
    {
        watchdogThreadAdd(key, timeoutSeconds, name);
    }
    void watchdogReport(void* key) override { watchdogThreadReport(key); }
    void watchdogRemove(void* key) override { watchdogThreadRemove(key); }
    WebSecrets secrets() override
    {
        std::lock_guard lock(m_lock);
        if (!m_loaded)
            m_secrets = loadOrCreateWebSecrets(path());
        m_loaded = true;
        return m_secrets;
    }
    void storeAdministrationLogin(std::string const& user, std::string const& scrambledPassword) override
    {
        std::lock_guard lock(m_lock);
        if (!m_loaded)
            m_secrets = loadOrCreateWebSecrets(path());
        m_loaded = true;
        m_secrets.adminUser = user;
        m_secrets.adminPassword = scrambledPassword;
        storeWebSecrets(path(), m_secrets);
    }

private:
    static UString path()
    {
        return getPathWithParams(dvrPathWithParams::ConfigFile, 1, US("webserver.keys"), UString(), UString());
    }

    std::mutex m_lock;
    bool m_loaded = false; // guarded by m_lock
    WebSecrets m_secrets;  // guarded by m_lock
};

// The links of the SQL layer: the recorder link whose object name a record source's location gives.
// A link lives in the core's list, and a connection made on it observes its end.
class CoreRemoteSqlLinks final : public RemoteSqlLinks {
public:
    dvrRemoteSqlLink* findLink(UString const& location) override
    {
        dvrCore const* const core = g_core;
        if (core == nullptr)
            return nullptr;
        dvrSharedObject<dvrDevice> const device = core->devices().getDevice(location);
        auto* const link = dynamic_cast<dvrDevice_client*>(device.operator->());
        return link != nullptr ? &link->getSqlLink() : nullptr;
    }
};

// The implementations first, then their installers, so that the installers go first.
struct ServiceInstallation::Installed {
    CoreObjectServices coreServices;
    CoreDirectory directory;
    CoreDatabaseRights databaseRights;
    CoreServerSearch serverSearch;
    CoreDeviceServices deviceServices;
    PasswordScrambling passwordScrambling;
    DaemonApplicationServices applicationServices;
    DaemonGlobalState globalState;
    DaemonMainLoop mainLoop;
    DaemonMailServices mailServices;
    DaemonSerialSettings serialSettings;
    DaemonImageSettings imageSettings;
    DaemonRecordingStore recordingStore;
    DaemonStoreSettings storeSettings;
    DaemonStoreWatchdog storeWatchdog;
    StoreFrameCaches frameCaches;
    DaemonCameraSettings cameraSettings;
    CodecPictureServices pictureCodecs;
    CoreDewarperObjectTree dewarperObjectTree;
    DaemonCameraAddresses cameraAddresses;
    DaemonServerServices serverServices;
    DaemonWebServerServices webServerServices;
    DaemonSettingsTransfer settingsTransfer;
    WebUiPageFactory webPages;
    WebLoginCookies loginCookies;
    WindowEditorDialogs editorDialogs;
    DaemonSystemWindows systemWindows;
    CoreRemoteSqlLinks remoteSqlLinks;
    IndexTimeLookups timeLookups;
    PlaybackSessions playbackSessions;
    SqlViewIndex viewIndex;
    ResourceLogo logo;

    ScopedService<CoreServices> coreServicesInstaller{&coreServices};
    ScopedService<Directory> directoryInstaller{&directory};
    ScopedService<DatabaseRights> databaseRightsInstaller{&databaseRights};
    ScopedService<ServerSearch> serverSearchInstaller{&serverSearch};
    ScopedService<DeviceServices> deviceServicesInstaller{&deviceServices};
    ScopedService<PasswordScrambler> passwordScramblerInstaller{&passwordScrambling};
    ScopedService<ApplicationServices> applicationServicesInstaller{&applicationServices};
    ScopedService<GlobalState> globalStateInstaller{&globalState};
    ScopedService<MainLoop> mainLoopInstaller{&mainLoop};
    ScopedService<MailServices> mailServicesInstaller{&mailServices};
    ScopedService<SerialSettings> serialSettingsInstaller{&serialSettings};
    ScopedService<ImageSettings> imageSettingsInstaller{&imageSettings};
    ScopedService<RecordingStoreServices> recordingStoreInstaller{&recordingStore};
    ScopedService<RunningStore> runningStoreInstaller{&recordingStore};
    ScopedService<StoreSettings> storeSettingsInstaller{&storeSettings};
    ScopedService<StoreWatchdog> storeWatchdogInstaller{&storeWatchdog};
    ScopedService<RecordFrameCaches> frameCachesInstaller{&frameCaches};
    ScopedService<RemoteFrameCaches> linkFrameCachesInstaller{&clientFrameCaches()};
    ScopedService<LinkPlayback> linkPlaybackInstaller{&clientLinkPlayback()};
    ScopedService<FrameReadingServices> frameReadingInstaller{&clientFrameReading()};
    ScopedService<CameraSettings> cameraSettingsInstaller{&cameraSettings};
    ScopedService<PictureCodecServices> pictureCodecsInstaller{&pictureCodecs};
    ScopedService<DewarperObjectTree> dewarperObjectTreeInstaller{&dewarperObjectTree};
    ScopedService<CameraAddresses> cameraAddressesInstaller{&cameraAddresses};
    ScopedService<ServerServices> serverServicesInstaller{&serverServices};
    ScopedService<WebServerServices> webServerServicesInstaller{&webServerServices};
    ScopedService<SettingsTransfer> settingsTransferInstaller{&settingsTransfer};
    ScopedService<WebPageFactory> webPagesInstaller{&webPages};
    ScopedService<LoginCookies> loginCookiesInstaller{&loginCookies};
    ScopedService<EditorDialogs> editorDialogsInstaller{&editorDialogs};
    ScopedService<SystemWindowServices> systemWindowsInstaller{&systemWindows};
    ScopedService<RemoteSqlLinks> remoteSqlLinksInstaller{&remoteSqlLinks};
    ScopedService<RecordIndexes> recordIndexesInstaller{&recordSourceIndexes()};
    ScopedService<TimeLookups> timeLookupsInstaller{&timeLookups};
    ScopedService<ViewIndex> viewIndexInstaller{&viewIndex};
    ScopedService<RuleServices> ruleServicesInstaller{&coreRuleServices()};
    ScopedService<EventServices> eventServicesInstaller{&coreEventServices()};
    ScopedService<SessionCameraServices> sessionCamerasInstaller{&coreSessionCameras()};
    ScopedService<SessionMaker> playbackSessionsInstaller{&playbackSessions};
    ScopedService<LogoPicture> logoInstaller{&logo};
    // Not installed: the local audio (dvr::LocalAudio), which the daemon does not have; its stand-in
    // answers.
};

ServiceInstallation::ServiceInstallation() : m_installed(std::make_unique<Installed>())
{
}

ServiceInstallation::~ServiceInstallation() = default;

} // namespace dvr
