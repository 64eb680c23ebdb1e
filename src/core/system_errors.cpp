// Raising and resolving the system errors of the core, the settings file and the start-up.
#include "core/system_errors.h"

#include "core/startup_registrations.h"
#include "objects/entity_manager.h"
#include "objects/error.h"
#include "runtime/mutex.h"

#include <vector>

namespace dvr {

// Turns each condition into an error id and texts, which go to systemError or resolveSystemError.
// Where an error can be resolved here, raise and resolve build the id from the same name, so a
// resolve reaches the error raised for that name. The manager is handed on as given, null
// included, except in resolveUnknownTypeErrorsExcept, which walks the error list itself and so has
// to find and lock the manager on its own.
UString const sc_configurationCorruptionError("conf-corruption");

UString settingsFileFailErrorId(UString const& settingsFile)
{
    return UString("settingsfilefail-") + settingsFile;
}

UString settingsFileBackupFailErrorId(UString const& settingsFile)
{
    return UString("settingsfilebackupfail-") + settingsFile;
}

namespace {

// Shared by unknownTypeErrorId and the scan in resolveUnknownTypeErrorsExcept, which cuts it off
// again to get the name back.
char const s_unknownTypePrefix[] = "conf-unknown-type-";

} // namespace

UString unknownTypeErrorId(UString const& name)
{
    return UString(s_unknownTypePrefix) + name;
}

UString raidErrorId(UString const& arrayName)
{
    return UString("raid_") + arrayName;
}

void raiseConfigurationCorruption(bool replacedByBackup, dvrEntityManager* manager, UString const& keptCopy)
{
    UString details = replacedByBackup ? UString("Configuration file was replaced with an older backup.")
                                       : UString("No older backup was found.");
    // Without a replacement keptCopy is ignored, even when it is given.
    if (replacedByBackup && !keptCopy.empty())
        details += UString::format(" The file as it was is kept as %s.", keptCopy);
    systemError(sc_configurationCorruptionError, "Configuration file possibly corrupted", details, nullptr, manager);
}

void raiseSettingsFileFailure(UString const& settingsFile, UString const& failure, dvrEntityManager* manager)
{
    systemError(settingsFileFailErrorId(settingsFile), failure, settingsFile, nullptr, manager);
}

void resolveSettingsFileFailure(UString const& settingsFile, dvrEntityManager* manager)
{
    resolveSystemError(settingsFileFailErrorId(settingsFile), manager);
}

void raiseSettingsBackupFailure(UString const& settingsFile, UString const& backupFile, dvrEntityManager* manager)
{
    systemError(settingsFileBackupFailErrorId(settingsFile), "Failed to create a backup of settings file!",
                settingsFile + UString(" => ") + backupFile + UString("!\n"), nullptr, manager);
}

void resolveSettingsBackupFailure(UString const& settingsFile, dvrEntityManager* manager)
{
    resolveSystemError(settingsFileBackupFailErrorId(settingsFile), manager);
}

void raiseUnknownTypeError(UString const& name, UString const& details, dvrEntityManager* manager)
{
    systemError(unknownTypeErrorId(name), "A configured device, camera or object has a type that is not available",
                details, nullptr, manager);
}

void resolveUnknownTypeError(UString const& name, dvrEntityManager* manager)
{
    resolveSystemError(unknownTypeErrorId(name), manager);
}

void resolveUnknownTypeErrorsExcept(std::set<UString> const& names, dvrEntityManager* manager)
{
    // Declared outside the branch so that a lock taken there lasts through both the scan and the
    // resolves. A caller that passes its own manager gets no lock here.
    dvrMutexLocker hold;
    if (manager == nullptr) {
        hold.lock(g_entityManagerMutex, false, true);
        manager = getEntityManager();
    }
    if (manager == nullptr)
        return;
    std::string const prefix = s_unknownTypePrefix;
    UString const host = dvrEntityId::getLocalHostId();
    // Names are collected first and resolved after the loop, so no resolve runs while the error
    // list is being walked.
    std::vector<UString> stale;
    for (auto const& [id, error] : *manager->errors.getElements()) {
        std::string const& errorName = id.getName().getUTF8();
        // Searching backwards from position 0 can match only at the very start, so this skips ids
        // without the prefix, besides empty entries, other hosts' errors and resolved ones.
        if (!error || id.getHost() != host || error->resolved.getValue() || errorName.rfind(prefix, 0) != 0)
            continue;
        // The id "conf-unknown-type-gate" gives "gate", which is stale unless names contains it.
        UString const name = UString::fromUTF8(errorName.substr(prefix.size()));
        if (names.count(name) == 0)
            stale.push_back(name);
    }
    for (UString const& name : stale)
        resolveUnknownTypeError(name, manager);
}

void raiseRaidDegraded(UString const& arrayName, UString const& statusLines, dvrEntityManager* manager)
{
    systemError(raidErrorId(arrayName), "A RAID array is in degraded state.", statusLines, nullptr, manager);
}

void raiseRecordingConfigurationError(dvrEntityManager* manager)
{
    systemError(sc_recordingConfigurationError, "Storage has not been properly set up. Nothing will be recorded.",
                UString(), nullptr, manager);
}

void resolveRecordingConfigurationError(dvrEntityManager* manager)
{
    resolveSystemError(sc_recordingConfigurationError, manager);
}

} // namespace dvr
