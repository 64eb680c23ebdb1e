// The system errors that the core, the settings file and the start-up raise: their ids, texts and
// the calls that raise and resolve them (through dvr::systemError and dvr::resolveSystemError).
#pragma once

#include "text/ustring.h"

#include <set>

class dvrEntityManager;

namespace dvr {

// "conf-corruption": the settings file failed its checksum check at start-up. Never resolved by the
// system; users acknowledge it.
extern UString const sc_configurationCorruptionError;

// "settingsfilefail-" + the settings file's full path: writing the file failed.
UString settingsFileFailErrorId(UString const& settingsFile);
// "settingsfilebackupfail-" + the settings file's full path: its daily backup copy failed.
UString settingsFileBackupFailErrorId(UString const& settingsFile);
// "conf-unknown-type-" + the name of a device, camera or object that the settings file adds but this
// recorder cannot make (its type is not registered), whose lines are kept in the settings file.
UString unknownTypeErrorId(UString const& name);
// "raid_" + the array's name: the array is degraded. Never resolved by the system.
UString raidErrorId(UString const& arrayName);

// Each raise refreshes an error that exists already (time, texts, resolved cleared) and each resolve
// leaves a resolved or unknown error as it is. Without a manager the process-wide one is used, and
// nothing happens while there is none. Any thread.

// "Configuration file possibly corrupted", with the details "Configuration file was replaced with an
// older backup." (followed by " The file as it was is kept as <keptCopy>." when keptCopy is given) or
// "No older backup was found.".
void raiseConfigurationCorruption(bool replacedByBackup, dvrEntityManager* manager = nullptr,
                                  UString const& keptCopy = {});

// The file replacement's failure text (for example "Failed to rename settings file!") with the
// settings file's path as details; resolved by the next successful write of the file and its
// checksum file.
void raiseSettingsFileFailure(UString const& settingsFile, UString const& failure, dvrEntityManager* manager = nullptr);
void resolveSettingsFileFailure(UString const& settingsFile, dvrEntityManager* manager = nullptr);

// "Failed to create a backup of settings file!" with the details "<file> => <backup>!\n"; resolved
// by the next backup copy of both the file and its checksum file.
void raiseSettingsBackupFailure(UString const& settingsFile, UString const& backupFile,
                                dvrEntityManager* manager = nullptr);
void resolveSettingsBackupFailure(UString const& settingsFile, dvrEntityManager* manager = nullptr);

// "A configured device, camera or object has a type that is not available", with the details given;
// resolved when the kept lines of the thing are dropped (it was deleted or replaced) or when a later
// start makes the thing (resolveUnknownTypeErrorsExcept).
void raiseUnknownTypeError(UString const& name, UString const& details, dvrEntityManager* manager = nullptr);
void resolveUnknownTypeError(UString const& name, dvrEntityManager* manager = nullptr);
// Resolves every unresolved "conf-unknown-type-" error of this recorder whose name is not among the
// names (an error left from an earlier start whose thing the settings file now makes).
void resolveUnknownTypeErrorsExcept(std::set<UString> const& names, dvrEntityManager* manager = nullptr);

// "A RAID array is in degraded state." with the array's two status lines as details.
void raiseRaidDegraded(UString const& arrayName, UString const& statusLines, dvrEntityManager* manager = nullptr);

// "recordingconf" (sc_recordingConfigurationError): "Storage has not been properly set up. Nothing
// will be recorded.", without details; resolved when an event is stored into an existing store.
void raiseRecordingConfigurationError(dvrEntityManager* manager = nullptr);
void resolveRecordingConfigurationError(dvrEntityManager* manager = nullptr);

} // namespace dvr
