// The one-off conversions of settings written by older versions, run by start-up after the replay of
// the settings file: the legacy drive list to recording spaces, and per-user rights to per-user
// permission groups.
#pragma once

#include "text/ustring.h"

#include <utility>
#include <vector>

class dvrSettingSet;

// Clears the 26 recording-space slots of settings ("recordingspaceid%d" empty, "recordingspacesize%d"
// and "recordingspaceisdb%d" 0) and fills slot k from the k-th drive of the legacy list: its letter,
// its pages (512 MiB each) in whole gigabytes rounded down, and 1 when its recording database exists.
// Through the ordinary setters, so each change issues its "set" command.
void convertDrvToRecordingSpaceSettings(dvrSettingSet& settings, std::vector<std::pair<char, int>> const& driveList);

// Gives every non-administrator user of g_core a permission group of its own holding the rights
// ("c_..." and "group..." integer settings) that its old "set user" lines in settingsText gave it,
// then sets the global flag "converteduserstogroups". Without a core nobody gets a group; without
// global settings the flag is not set. Main thread, during the start-up.
void convertUsersToGroups(dvr::UString const& settingsText);
