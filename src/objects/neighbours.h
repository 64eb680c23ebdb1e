// The services that the object and settings model uses of the areas built on top of it: the console,
// start-up, the password store, the rights of logins, the recording store, the settings-file writer,
// the task scheduler and the daemon interface. Each is a settable function or pointer here, connected
// by its area.
#pragma once

#include "text/ustring.h"

#include <boost/optional/optional.hpp>

#include <cstdint>

class dvrCommand;
class dvrNotifier;

namespace dvr {
class TaskScheduler;
}

namespace dvr::neighbours {

// Runs a console command at once on the calling thread. Connected by the console of the core; until
// then (and in programs without a console) the command goes nowhere.
using RunCommandFunction = void (*)(dvrCommand const& command);
void connectRunCommand(RunCommandFunction function);
void runCommand(dvrCommand const& command);

// Marks the settings file for rewriting and returns at once. Connected by start-up; until then
// nothing is marked.
using PleaseSaveSettingsFunction = void (*)();
void connectPleaseSaveSettings(PleaseSaveSettingsFunction function);
void pleaseSaveSettings();

// The stored scrambled form of a password (a text beginning with "}"; the empty password stays
// empty); the salt is drawn when none is given. Connected by the password store of the users area.
// Without it there is no way to scramble, and the answer is no value.
using EncryptPasswordFunction = UString (*)(UString const& plain, boost::optional<UString> const& salt);
void connectEncryptPassword(EncryptPasswordFunction function);
boost::optional<UString> encryptPassword(UString const& plain,
                                         boost::optional<UString> const& salt = boost::none);

// Whether the calling thread's login holds the named right ("c_viewsystemerrors"). A login with the
// system flag (dvr::LoginState::forceAdminMode) holds every right without asking. Otherwise the
// answer comes from the function the core connects; until then no other login holds any right.
using HasRightsFunction = bool (*)(UString const& right);
void connectHasRights(HasRightsFunction function);
bool hasRights(UString const& right);

// Whether the calling thread's login may see the camera with this object name. The system flag
// passes; otherwise the core's function answers, and until it is connected the answer is no.
using HasCamRightsFunction = bool (*)(UString const& objectName);
void connectHasCamRights(HasCamRightsFunction function);
bool hasCamRights(UString const& objectName);

// Queues a text event for the recording database: the time in seconds since 1970, the text, the
// extra text and the link text. Connected by the recording store while it exists (and disconnected
// with a null function when it stops); without it there is no store and the event goes nowhere.
// Answers whether a store took the event.
using PushTextEventFunction = bool (*)(std::int64_t time, UString const& text, UString const& extraText,
                                       UString const& link);
void connectPushTextEvent(PushTextEventFunction function);
bool pushTextEvent(std::int64_t time, UString const& text, UString const& extraText, UString const& link);

// The core's writer of settings-kind files (full path, text without byte-order mark, whether to keep
// daily backups): skips an unchanged file, writes through a temporary file, keeps the checksum
// companion and the backups and raises its own system errors. Connected by the core. Answers false
// when nothing is connected, so that the caller writes the file by its own simpler means.
using WriteSettingsFunction = void (*)(UString const& fileName, UString const& text, bool backup);
void connectWriteSettings(WriteSettingsFunction function);
bool writeSettings(UString const& fileName, UString const& text, bool backup);

// The core's task scheduler, which runs background work such as the entity file's save. Set by the
// core when it has made it and cleared (null) before it goes; null until then.
void connectTaskScheduler(TaskScheduler* scheduler);
TaskScheduler* taskScheduler();

// The daemon interface object, whose notification DVR_NOTIFY_REFRESH is the main loop's tick. Set by
// start-up when it has made the object and cleared before it goes; null until then.
void connectInterface(dvrNotifier* notifier);
dvrNotifier* interfaceNotifier();

} // namespace dvr::neighbours
