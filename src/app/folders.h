// The folders the recorder needs in the user's home folder, created at start-up, and the one-time
// move of the old configuration folder ".dvr" to the brand's configuration folder.
#pragma once

#include "text/ustring.h"

// Creates the recorder's folders in this order, each with its missing parents and its mode (octal
// permission bits, the process's file-creation mask still applies):
//   product folder "~/$" 0755, configuration folder "&" 0700, plug-ins "&/Plugins" 0755,
//   gallery "~/$/Gallery" 0755, layouts "&/Layouts" 0755, bookmarks "&/Bookmarks" 0755,
//   cache "&/Cache" 0755, images "&/Images" 0755, and the folder of the heartbeat file "&/__poll"
//   (the configuration folder again) 0700.
// The configuration folder holds the settings with their stored passwords, hence owner only.
//
// Before that, for the product "Vorelt" only: when the configuration folder does not exist but the
// home folder's ".dvr" does, ".dvr" is renamed to it; then, when the configuration folder exists and
// ".dvr" does not, ".dvr" becomes a symbolic link to it (relative target). Failures of the move and
// the link are ignored.
//
// Answers true when every folder exists afterwards. A folder that cannot be created is reported in
// the log and does not stop the later ones. Main thread, at start-up.
bool createMissingFolders();

// Creates the folder path with mode and every missing folder above it, each with the same mode,
// from the top down; each prefix of the path is written to the log at debug level on the way.
// Slashes and backslashes both separate components. Answers true at once, without logging, when
// path already is a folder; otherwise the result of the last creation attempted, false when none was
// attempted (an empty path) or when path names something that is not a folder.
bool mkdirIfNotThere(dvr::UString const& path, int mode);
