// The ordered start and shut-down of the process-wide objects, one named step after the other.
#include "app/globals.h"

#include "app/application.h"
#include "app/build_info.h"
#include "app/core_start_steps.h"
#include "app/global_settings.h"
#include "app/interface.h"
#include "app/service_installation.h"
#include "app/settings_migrations.h"
#include "app/signals.h"
#include "core/console.h"
#include "core/core.h"
#include "core/plugins.h"
#include "core/settings_file.h"
#include "core/settings_file_reader.h"
#include "core/system_errors.h"
#include "devices/capturing_device.h"
#include "devices/counter.h"
#include "network/server_certificate.h"
#include "objects/entity_file.h"
#include "objects/entity_manager.h"
#include "objects/local_host.h"
#include "objects/setting_set.h"
#include "playback/bookmark_collection.h"
#include "resources/resources.h"
#include "rules/rule_set.h"
#include "runtime/login_state.h"
#include "runtime/mutex.h"
#include "runtime/request_handler.h"
#include "runtime/service.h"
#include "store/file_system.h"
#include "store/running_store.h"
#include "store/spaces/legacy_drive_list.h"
#include "store/spaces/recording_space_container.h"
#include "text/file_reading.h"
#include "tools/command.h"
#include "tools/path.h"
#include "tools/yuv_converter.h"
#include "users/user.h"
#include "users/user_log_database.h"

#include <wx/datetime.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/socket.h>
#include <wx/stopwatch.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

dvrSettingSet* g_settings = nullptr;
std::atomic<bool> g_initializing = true;
wxStopWatch g_sw;

namespace {

// What start-up reads of the settings file before anything runs: its commands, the outcome of its
// check and recovery, and its whole text for the conversion of per-user rights.
struct SettingsFileContents {
    SettingsFileLines commands;
    SettingsFileCheck check = SettingsFileCheck::Intact;
    dvr::UString text;
};

// Whether initGlobals set up the framework's socket layer, which destroyGlobals then shuts down.
bool s_socketLayerInitialised = false;

// The framework's sockets are set up on the main thread before anything can open one. A failure is
// logged and start-up goes on: the recorder's own connections do not go through that layer.
void initialiseSocketLayer()
{
    if (s_socketLayerInitialised)
        return;
    s_socketLayerInitialised = wxSocketBase::Initialize();
    if (!s_socketLayerInitialised)
        wxLogWarning("The socket layer could not be initialised.");
}

void shutDownSocketLayer()
{
    if (s_socketLayerInitialised)
        wxSocketBase::Shutdown();
    s_socketLayerInitialised = false;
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

// Puts the temporary twin in place of a missing settings file, checks the file against its checksum
// companion (restoring the newest good backup on a mismatch) and parses it. Nothing runs yet.
SettingsFileContents readSettings()
{
    SettingsFileContents contents;
    // The start-up refused such a file before anything ran (checkSettingsFiles). One changed since
    // stops the start the same way: running on with defaults would write them over it at the stop.
    if (std::optional<dvr::UString> const refusal =
            readSettingsFile(getPath(dvrPath::ConfigFolder), contents.commands, &contents.check))
        resources::wxLogFlushingFatalError(dvr::UString::format("Start-up stopped: %s", *refusal));
    // The reader logged it; whoever started the recorder by hand sees it on the terminal too.
    if (contents.check != SettingsFileCheck::Intact)
        std::fprintf(stderr, "%s\n",
                     settingsFileCheckReport(contents.check, getPath(dvrPath::ConfigFolder)).getUTF8().c_str());
    // Read after the recovery, for the conversion of per-user rights.
    contents.text = dvr::UString::fromUTF8(dvr::readWholeFile(getPath(dvrPath::SettingsFile)));
    return contents;
}

void createRuleSetSettingsAndCore()
{
    g_ruleset = new dvrRuleSet;
    g_settings = new dvrSettingSet;
    g_core = new dvrCore(g_settings, getPath(dvrPath::ConfigFolder));
}

// The entity manager and its file, which loads into it; then the system error of a damaged settings
// file, once there is a manager to hold it.
void createEntityManager(SettingsFileCheck check)
{
    {
        dvrMutexLocker lock(g_entityManagerMutex);
        g_entityManager = new dvrEntityManager;
        dvr::LoginState::SystemScope const system;
        g_entityManagerWriter = new dvrEntitySynchronizer_file(
            getPathWithParams(dvrPathWithParams::ConfigFile, 1, "entities.conf", {}, {}), boost::none);
    }
    if (check != SettingsFileCheck::Intact)
        dvr::raiseConfigurationCorruption(check == SettingsFileCheck::ReplacedByBackup, nullptr,
                                          settingsFileKeptCopy(getPath(dvrPath::ConfigFolder)));
}

// What the replayed commands need: the picture conversion tables, the global settings' schema and the
// plug-in device types.
void prepareReplay()
{
    InitConvtTbl();
    initGlobalSettingSet(*g_settings);
    refreshPlugins();
}

// Runs every command of the settings file in file order; a failing command does not stop the replay.
void replaySettingsFile(SettingsFileLines const& commands)
{
    replaySettings(commands);
    postLoadSettings();
}

void switchOnAvoidAutoConnections()
{
    if (!g_settings->getB(dvr::UString("avoidautoconnections")))
        g_settings->setB(dvr::UString("avoidautoconnections"), true);
}

void convertOlderSettings(dvr::UString const& settingsText)
{
    if (!g_settings->getB(dvr::UString("usenewrecordingspacesettings")))
        convertDrvToRecordingSpaceSettings(*g_settings, loadDrvSettings(dvr::UString()));
    if (!g_settings->getB(dvr::UString("converteduserstogroups")))
        convertUsersToGroups(settingsText);
}

// Applying the recording spaces makes or re-targets the recording store and sets the core's
// recording database path.
void applyRecordingSpaces()
{
    std::unique_ptr<RecordingSpaceContainer> const spaces(RecordingSpaceContainer::fromSettings(*g_settings));
    if (spaces)
        spaces->applyToSettings();
}

// Speakers belong to a camera; one whose camera is gone is deleted through the console.
void deleteOrphanSpeakers()
{
    dvrSharedObject<dvrCore::ObjectList const> const objects = g_core->getObjects();
    if (!objects.isValid())
        return;
    for (dvrSharedObject<dvrObject> const& object : *objects) {
        if (object.isValid() && object->getType().startsWith("speaker_") && !object->getParent().isValid()) {
            dvrCommand del("del");
            del << object->getName();
            runCommand(del);
        }
    }
}

// The user the global setting "loginas" names logs in on the main thread; an unknown one is ignored.
void logInAutomatically()
{
    dvr::UString const loginAs = g_settings->getS(dvr::UString("loginas"));
    if (loginAs.empty())
        return;
    for (dvrSharedObject<dvrUser> const& user : g_core->users().getUsers()) {
        if (user.isValid() && user->getName() == loginAs) {
            g_core->loginAs(user);
            return;
        }
    }
}

void createInterface()
{
    g_inter = new dvrInterface;
    g_inter->init();
}

void openUserLog()
{
    dvr::initUserLog();
    cleanupCounterDatabase();
}

// The entity file schedules its saves on the main loop's tick.
void tickEntityFile()
{
    dvrMutexLocker lock(g_entityManagerMutex);
    if (g_entityManagerWriter != nullptr)
        g_inter->addObserver(g_entityManagerWriter, DVR_NOTIFY_REFRESH);
}

// The folder is read before the collection comes into the console's reach.
void createBookmarks()
{
    auto* const bookmarks = new dvrBookmarkCollection(getPath(dvrPath::Bookmarks));
    std::lock_guard const lock(g_bookmarksMutex);
    g_bookmarks = bookmarks;
}

void finishInitializing()
{
    g_initializing = false;
    postInit();
}

// The objects destroyed in reverse order of their start.

void deleteEntityManager()
{
    dvr::deleteEntityManagerWriter();
    dvrMutexLocker lock(g_entityManagerMutex);
    delete g_entityManager;
    g_entityManager = nullptr;
}

void stopRecordingWriter()
{
    if (dvrFileSystem* const store = dvr::runningStore())
        store->stopFileWrite();
}

void deleteBookmarksCoreAndStore()
{
    {
        // Out of the console's reach (a "bookmark" line on a connection thread waits for this, then
        // adds nothing) before it goes.
        std::unique_lock lock(g_bookmarksMutex);
        dvrBookmarkCollection* const bookmarks = std::exchange(g_bookmarks, nullptr);
        lock.unlock();
        delete bookmarks;
    }
    // The core writes the settings file when a save is pending.
    delete g_core;
    g_core = nullptr;
    // Out of reach before it goes.
    dvr::service<dvr::RunningStore>().release();
}

// The global settings are taken out of reach before the rule set goes, and deleted last.
void deleteRuleSetAndSettings()
{
    dvrSettingSet* const settings = g_settings;
    g_settings = nullptr;
    delete g_ruleset;
    g_ruleset = nullptr;
    delete settings;
}

} // namespace

bool installServices(std::unique_ptr<dvr::ServiceInstallation>& installation)
{
    if (!installation)
        installation = std::make_unique<dvr::ServiceInstallation>();
    return checkServices();
}

bool checkServices()
{
    std::vector<std::string> const missing = dvr::missingServices();
    for (std::string const& name : missing)
        wxLogError("Start-up stopped: the service \"%s\" is not installed.", wxString::FromUTF8(name));
    return missing.empty();
}

void initGlobals()
{
    // No device starts capturing while the object tree is built; released when this returns.
    dvr::RequestHandle const captureHold = dvr::CapturingDevice::requestGlobalCaptureStop();
    initialiseSocketLayer();
    dvr::setSettingsVersionText(dvr::UString::fromWX(getVersionText()));

    generateServerCertificateIfMissing();
    dvr::LocalHost::setUp(getPath(dvrPath::ConfigFolder));
    SettingsFileContents const settingsFile = readSettings();
    enableIdleEvents();
    dvr::installSignalHandlers();
    createRuleSetSettingsAndCore();
    createEntityManager(settingsFile.check);
    prepareReplay();
    {
        // The replay and what builds on it run with every right.
        dvr::LoginState::SystemScope const system;
        replaySettingsFile(settingsFile.commands);
        switchOnAvoidAutoConnections();
        convertOlderSettings(settingsFile.text);
        applyRecordingSpaces();
        dvr::addLocalRecordSource(*g_core);
        dvr::openAutoplayBackup(*g_core, getPath(dvrPath::Autoplay));
        dvr::resolveLegacyObjectLinks(*g_core, g_settings);
        deleteOrphanSpeakers();
    }
    logInAutomatically();
    createInterface();
    openUserLog();
    tickEntityFile();
    createBookmarks();
    g_core->openEventSerialPort();
    finishInitializing();
}

void destroyGlobals()
{
    dvr::LoginState::current().forceAdminMode = true;
    dvr::RequestHandle const captureHold = dvr::CapturingDevice::requestGlobalCaptureStop();
    deleteEntityManager();
    stopRecordingWriter();
    deleteBookmarksCoreAndStore();
    deleteRuleSetAndSettings();
    shutDownSocketLayer();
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
