// The pieces of the main-loop refresh that work on plain text: lines from the event serial port and
// the software-RAID status file.
#pragma once

#include "text/ustring.h"

#include <cstddef>
#include <functional>
#include <string>

namespace dvr {

// Cuts the bytes just read from the event serial port into lines. pending holds the text of a line
// not yet ended by an earlier read and keeps the unended rest afterwards. A carriage return or a line
// feed ends a line; each non-empty line goes to onLine (so CR LF gives one line). A NUL byte ends the
// read: the bytes after it are dropped.
void splitSerialEventText(std::string& pending, char const* data, std::size_t count,
                          std::function<void(std::string const&)> const& onLine);

// Checks the software-RAID status file (lines of any length): for every line starting with "md", the
// array's name (the text before the first ":", trailing blanks removed) and its status line (the line
// after it) go to onDegraded when the status line contains "_" (a failed or missing member). A file
// that cannot be opened is skipped silently.
void checkRaidArrays(UString const& statusPath,
                     std::function<void(UString const& name, std::string const& statusLines)> const& onDegraded);

// The status file the refresh checks ("/proc/mdstat"), and the time of its last check (seconds since
// 1970; 0 at program load, so the first refresh checks at once). Tests point the path at a file of
// their own and reset the time. Main thread.
UString raidStatusPath();
void setRaidStatusPath(UString const& path);
void setLastRaidCheck(std::int32_t time);

} // namespace dvr
