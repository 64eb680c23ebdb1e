// The ordered start and shut-down of the process-wide objects.
#include "app/globals.h"

#include "app/application.h"
#include "app/build_info.h"
#include "app/global_commands.h"
#include "app/global_settings.h"
#include "app/interface.h"
#include "app/log_file.h"
#include "app/ok_thread.h"
#include "app/signals.h"
#include "core/console.h"
#include "core/core.h"
#include "core/core_device_services.h"
#include "core/neighbours.h"
#include "core/plugins.h"
#include "core/query_login.h"
#include "core/settings_file.h"
#include "core/settings_file_reader.h"
#include "core/system_errors.h"
#include "network/server_certificate.h"
#include "objects/entity_file.h"
#include "objects/entity_manager.h"
#include "objects/local_host.h"
#include "objects/neighbours.h"
#include "objects/setting_set.h"
#include "playback/bookmark_collection.h"
#include "rules/rule_set.h"
#include "runtime/login_state.h"
#include "runtime/mutex.h"
#include "store/file_system.h"
#include "store/recording_spaces.h"
#include "text/file_reading.h"
#include "tools/command.h"
#include "tools/path.h"
#include "users/group.h"
#include "users/group_manager.h"
#include "users/neighbours.h"
#include "users/user.h"
#include "users/user_log_database.h"

#include <wx/datetime.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/stopwatch.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>

dvrSettingSet* g_settings = nullptr;
bool g_initializing = true;
wxStopWatch g_sw;

namespace {

// What the devices ask of the core, installed from the start of initGlobals to the end of
// destroyGlobals.
dvr::CoreDeviceServices s_deviceServices;
std::optional<dvr::ScopedDeviceServices> s_deviceServicesInstalled;

// What the lower areas ask of the application: its logging, its watchdog, its interface object,
// its global settings and whether it is initialising.
void connectNeighbours()
{
    dvr::neighbours::connectStopOkThread(&stopOkThread);
    dvr::neighbours::connectDeleteInterface([]() -> bool {
        if (g_inter == nullptr)
            return false;
        dvr::neighbours::connectQueryLogin(nullptr);
        dvr::neighbours::connectInterface(nullptr);
        delete g_inter;
        g_inter = nullptr;
        return true;
    });
    dvr::neighbours::connectLogging([] { directLogToStderr(); }, [] { setupLogging(); });
    dvr::neighbours::connectGlobalSettings([] { return g_settings; });
    dvr::neighbours::connectInitializing([] { return g_initializing; });
    dvr::connectPluginDeviceCreator(&constructPluginDev);
}

// The interface object's login prompt, connected while the object exists.
bool queryLoginOfInterface(dvr::UString const& right, bool flag, dvrAbortChecker* abortChecker)
{
    return g_inter != nullptr && g_inter->queryLogin(right, flag, abortChecker);
}

void generateServerCertificateIfMissing()
{
    dvr::UString const path = getPathWithParams(dvrPathWithParams::ConfigFile, 1, "server.pem", {}, {});
    wxString const file = path.getWX();
    if (wxFileName::FileExists(file) && wxFileName::GetSize(file) == 0) {
        wxLogWarning("Removing corrupted (zero-size) server certificate file %s.", file);
        std::rename(path.getUTF8().c_str(), (path.getUTF8() + ".bak").c_str());
    }
    if (wxFileName::FileExists(file))
        return;
    wxLogMessage("Creating server certificate file %s.", file);
    generateServerCertificateIfMissing_impl(path);
}

} // namespace

void convertDrvToRecordingSpaceSettings(dvrSettingSet& settings, std::vector<std::pair<char, int>> const& driveList)
{
    constexpr int slots = 26;
    for (int i = 0; i < slots; ++i) {
        settings.setS(dvr::UString::format("recordingspaceid%d", i), dvr::UString());
        settings.setI(dvr::UString::format("recordingspacesize%d", i), 0);
        settings.setI(dvr::UString::format("recordingspaceisdb%d", i), 0);
    }
    int slot = 0;
    for (auto const& [letter, pages] : driveList) {
        if (slot >= slots)
            break;
        dvr::UString const id = dvr::UString::fromUTF8(std::string(1, letter));
        // Pages are 512 MiB: two make a gigabyte.
        int const gigabytes = static_cast<int>((static_cast<std::int64_t>(pages) * 512) / 1024);
        bool const database =
            wxFileName::FileExists(getPathWithParams(dvrPathWithParams::DefaultSpaceIndex, 1, id, {}, {}).getWX());
        settings.setS(dvr::UString::format("recordingspaceid%d", slot), id);
        settings.setI(dvr::UString::format("recordingspacesize%d", slot), gigabytes);
        settings.setI(dvr::UString::format("recordingspaceisdb%d", slot), database ? 1 : 0);
        ++slot;
    }
}

void convertUsersToGroups(dvr::UString const& settingsText)
{
    std::shared_ptr<dvrGroupManager> const groups = dvr::neighbours::groupManagerOf(g_core);
    std::string const& text = settingsText.getUTF8();
    if (groups) {
        for (dvrSharedObject<dvrUser> const& user : dvr::neighbours::coreUsers()) {
            if (!user.isValid() || user->isAdmin())
                continue;
            std::shared_ptr<dvrGroup> const group = groups->createGroup(dvrGroupManager::defaultGroupLabel(*user));
            if (!group)
                continue;
            group->addMember(user);
            std::string prefix = "set user " + user->getName().getUTF8() + " ";
            if (text.find(prefix) == std::string::npos)
                prefix = "set user " + user->getSettingSet()->getS(dvr::UString("loginname")).getUTF8() + " ";
            for (std::size_t at = text.find(prefix); at != std::string::npos;) {
                std::size_t const lineEnd = text.find('\n', at);
                std::string line = text.substr(at, lineEnd == std::string::npos ? std::string::npos : lineEnd - at);
                while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
                    line.pop_back();
                char key[51] = {};
                int value = 0;
                if (std::sscanf(line.c_str(), "set user %*40s %50s int %d", key, &value) == 2) {
                    std::string const name = key;
                    if (name.starts_with("c_") || name.starts_with("group")) {
                        dvrCommand set("set");
                        set << "group" << group->getName() << dvr::UString::fromUTF8(name) << "int" << value;
                        group->handleCommand(set);
                    }
                }
                if (lineEnd == std::string::npos)
                    break;
                at = text.find(prefix, lineEnd);
            }
        }
    }
    if (g_settings != nullptr)
        g_settings->setI(dvr::UString("converteduserstogroups"), 1);
}

void initGlobals()
{
    dvr::RequestHandle const captureHold = dvr::neighbours::requestGlobalCaptureStop();
    s_deviceServicesInstalled.emplace(s_deviceServices);
    connectNeighbours();
    dvr::setSettingsVersionText(dvr::UString::fromWX(getVersionText()));

    generateServerCertificateIfMissing();
    dvr::LocalHost::setUp(getPath(dvrPath::ConfigFolder));

    std::vector<SettingsFileLine> commands;
    SettingsFileCheck check = SettingsFileCheck::Intact;
    readSettingsFile(getPath(dvrPath::ConfigFolder), commands, &check);
    // Read after the recovery, for the conversion of per-user rights below.
    dvr::UString const settingsText = dvr::UString::fromUTF8(dvr::readWholeFile(getPath(dvrPath::SettingsFile)));

    enableIdleEvents();
    dvr::installSignalHandlers();

    g_ruleset = new dvrRuleSet;
    g_settings = new dvrSettingSet;
    g_core = new dvrCore(g_settings, getPath(dvrPath::ConfigFolder));

    {
        dvrMutexLocker lock(g_entityManagerMutex);
        g_entityManager = new dvrEntityManager;
        dvr::LoginState::SystemScope const system;
        g_entityManagerWriter = new dvrEntitySynchronizer_file(
            getPathWithParams(dvrPathWithParams::ConfigFile, 1, "entities.conf", {}, {}), boost::none);
    }
    if (check != SettingsFileCheck::Intact)
        dvr::raiseConfigurationCorruption(check == SettingsFileCheck::ReplacedByBackup);

    dvr::connectGlobalCommandHandling();
    initGlobalSettingSet(*g_settings);
    // FIXME: the YUV tables are built here once that subsystem exists.
    refreshPlugins();

    {
        dvr::LoginState::SystemScope const system;
        replaySettings(commands);
        postLoadSettings();

        if (!g_settings->getB(dvr::UString("avoidautoconnections")))
            g_settings->setB(dvr::UString("avoidautoconnections"), true);
        if (!g_settings->getB(dvr::UString("usenewrecordingspacesettings")))
            convertDrvToRecordingSpaceSettings(*g_settings, loadDrvSettings(dvr::UString()));
        if (!g_settings->getB(dvr::UString("converteduserstogroups")))
            convertUsersToGroups(settingsText);

        std::unique_ptr<RecordingSpaceContainer> const spaces(RecordingSpaceContainer::fromSettings(*g_settings));
        if (spaces)
            spaces->applyToSettings();
        // FIXME: the test is the core's recording database path once the core offers it; the store
        // exists exactly when a recording space holds the database today.
        if (g_filesystem != nullptr)
            g_core->addRecordSource(dvrRecordSource(dvr::UString(), dvr::UString()));
        else
            wxLogWarning(_("No filesystem found, working in passive mode."));
        // FIXME: the "autoplay" folder of the resources opens as a backup device once backups can be
        // opened as devices.

        g_core->resolveLegacyObjectLinks(g_settings);
        dvrSharedObject<dvrCore::ObjectList const> const objects = g_core->getObjects();
        if (objects.isValid()) {
            for (dvrSharedObject<dvrObject> const& object : *objects) {
                if (object.isValid())
                    g_core->resolveLegacyObjectLinks(object->getSettingSet());
            }
            for (dvrSharedObject<dvrObject> const& object : *objects) {
                if (object.isValid() && object->getType().startsWith("speaker_") && !object->getParent().isValid()) {
                    dvrCommand del("del");
                    del << object->getName();
                    runCommand(del);
                }
            }
        }
    }

    dvr::UString const loginAs = g_settings->getS(dvr::UString("loginas"));
    if (!loginAs.empty()) {
        for (dvrSharedObject<dvrUser> const& user : g_core->getUsers()) {
            if (user.isValid() && user->getName() == loginAs) {
                g_core->loginAs(user);
                break;
            }
        }
    }

    g_inter = new dvrInterface;
    dvr::neighbours::connectInterface(g_inter);
    dvr::neighbours::connectQueryLogin(&queryLoginOfInterface);
    g_inter->init();
    dvr::initUserLog();
    // FIXME: the counter database is cleaned here once the device model's counters exist.
    {
        dvrMutexLocker lock(g_entityManagerMutex);
        if (g_entityManagerWriter != nullptr)
            g_inter->addObserver(g_entityManagerWriter, DVR_NOTIFY_REFRESH);
    }
    g_bookmarks = new dvrBookmarkCollection(getPath(dvrPath::Bookmarks));
    g_core->openEventSerialPort();

    g_initializing = false;
    postInit();
}

void destroyGlobals()
{
    dvr::LoginState::current().forceAdminMode = true;
    dvr::RequestHandle const captureHold = dvr::neighbours::requestGlobalCaptureStop();
    {
        dvrMutexLocker lock(g_entityManagerMutex);
        delete g_entityManagerWriter;
        g_entityManagerWriter = nullptr;
        delete g_entityManager;
        g_entityManager = nullptr;
    }
    if (g_filesystem != nullptr)
        g_filesystem->stopFileWrite();
    delete g_bookmarks;
    g_bookmarks = nullptr;
    delete g_core;
    g_core = nullptr;
    s_deviceServicesInstalled.reset();
    delete g_filesystem;
    g_filesystem = nullptr;
    dvrSettingSet* const settings = g_settings;
    g_settings = nullptr;
    delete g_ruleset;
    g_ruleset = nullptr;
    delete settings;
}

dvr::UString getCurrentUserName()
{
    if (g_core == nullptr)
        return {};
    dvrSharedObject<dvrUser const> const user = g_core->getCurrentUser();
    if (user.isValid())
        return user->getLabel();
    return dvr::UString::fromWX(_("Not logged in"));
}

wxDateTime getFirstSupportedDate()
{
    return wxDateTime(1, wxDateTime::Jan, 2000, 0, 0, 0, 0);
}

wxDateTime getLastSupportedDate()
{
    return wxDateTime(31, wxDateTime::Dec, 2037, 0, 0, 0, 0);
}
