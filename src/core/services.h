// The core's implementations of the services that the lower areas ask of it: the object model's core
// services, the users' directory, the database's rights question and the LAN search of the network
// area. Start-up installs them (app/service_installation.h); the core's tests install them through
// their fixtures.
#pragma once

#include "database/database_rights.h"
#include "network/server_search.h"
#include "objects/core_services.h"
#include "users/directory.h"

namespace dvr {

// Every answer is about the process's core, g_core, and its global objects: without a core there is
// no right, no scheduler, no list. Stateless; any thread.
class CoreObjectServices final : public CoreServices {
public:
    // The console's runCommand.
    void runCommand(dvrCommand const& command) override;
    // The request flag of core/save_request.h.
    void pleaseSaveSettings() override;
    // writeSettingsFile of core/settings_file.h; always true.
    bool writeSettings(UString const& fileName, UString const& text, bool backup) override;
    bool hasRights(UString const& right) override;
    bool hasCamRights(UString const& objectName) override;
    TaskScheduler* taskScheduler() override;
    // Queued on the running store (dvr::runningStore) while it exists and writes.
    bool pushTextEvent(std::int64_t time, UString const& text, UString const& extraText,
                       UString const& link) override;
};

class CoreDirectory final : public Directory {
public:
    std::shared_ptr<dvrGroupManager> groupManagerOf(dvrCore* core) override;
    dvrAbstractUserManager* userManager() override;
    std::vector<dvrSharedObject<dvrUser>> users() override;
    std::vector<dvrSharedObject<dvrObject>> cameras() override;
    std::vector<dvrSharedObject<dvrObject>> devices() override;
    dvrSharedObject<dvrObject> deviceByType(UString const& type) override;
    dvrSharedObject<dvrObject> device(UString const& name) override;
    UString databasePath() override;
    // By the object's class: a dvrCamera.
    bool isCamera(dvrObject const& object) override;
    // dvrCore::objectsWithCopyCompatibleSettings of g_core; nothing without a core.
    void copyCompatibleObjects(dvrObject const& object, std::vector<dvrSharedObject<dvrObject>>& compatible,
                               std::vector<dvrSharedObject<dvrObject>>& other) override;
};

class CoreDatabaseRights final : public DatabaseRights {
public:
    bool hasRights(UString const& right) override;
    bool isGodMode() override;
    // The logged-in user of the calling thread, with its group's "c_plate_maxpermitdays".
    std::optional<LoginUserView> currentUser() override;
};

// The device container's findServers, the found links handed over as objects.
class CoreServerSearch final : public ServerSearch {
public:
    void search(FoundList* found, dvrAbortChecker* abortChecker, std::string const& broadcastAddress) override;
    // dvrCore::getDevices; empty without a core.
    FoundList configuredDevices() override;
};

} // namespace dvr
