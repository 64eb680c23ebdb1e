// The checks start-up makes before it writes anything: the folders the recorder needs exist and can
// be written, and its settings files are files it can read and trust.
#pragma once

#include "text/ustring.h"

#include <optional>

// Makes sure of the folders: the home folder must exist (a mistyped home is not created), then the
// missing folders are created (createMissingFolders), and the product folder (which holds the log)
// and the configuration folder (which holds the settings) must be folders this user can write,
// also on a file system mounted read-only. Nothing, or the reason the recorder cannot run there.
// Main thread, at start-up.
std::optional<dvr::UString> prepareFolders();

// Whether the settings file "dvr.conf" and the entity file "entities.conf" of the configuration
// folder may be read at start-up (settingsFileRefusal): a missing file may, one that exists but
// cannot be read or must not be trusted stops the start, since a start without it would write
// defaults over it at the first save. Nothing, or the reason. Main thread, at start-up.
std::optional<dvr::UString> checkSettingsFiles();
