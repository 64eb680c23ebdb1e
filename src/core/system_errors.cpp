// Raising and resolving the system errors of the core, the settings file and the start-up.
#include "core/system_errors.h"

#include "core/startup_registrations.h"
#include "objects/error.h"

namespace dvr {

UString const sc_configurationCorruptionError("conf-corruption");

UString settingsFileFailErrorId(UString const& settingsFile)
{
    return UString("settingsfilefail-") + settingsFile;
}

UString settingsFileBackupFailErrorId(UString const& settingsFile)
{
    return UString("settingsfilebackupfail-") + settingsFile;
}

UString raidErrorId(UString const& arrayName)
{
    return UString("raid_") + arrayName;
}

void raiseConfigurationCorruption(bool replacedByBackup, dvrEntityManager* manager)
{
    systemError(sc_configurationCorruptionError, "Configuration file possibly corrupted",
                replacedByBackup ? UString("Configuration file was replaced with an older backup.")
                                 : UString("No older backup was found."),
                nullptr, manager);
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
