// dvr::CoreServices: what the object and settings model asks of the core above it: run a console
// line, request a settings save, write a settings-kind file, the rights questions, the task
// scheduler and the text events of the recording store.
#pragma once

#include "runtime/service.h"
#include "text/ustring.h"

#include <cstdint>

class dvrCommand;

namespace dvr {

class TaskScheduler;

// Implemented by the core (core/services.h) and installed by start-up; every program that keeps
// setting sets or entities installs it, and tests install a fake. Any thread may call it.
class CoreServices {
public:
    static constexpr char serviceName[] = "core services of the object model";
    static constexpr ServiceAbsence absence = ServiceAbsence::Fails;
    // Runs nothing, requests nothing, writes nothing (writeSettings answers false), holds no right,
    // has no scheduler and no store.
    static CoreServices& standIn();

    // Runs a console command at once on the calling thread (settings sets without an owner issue
    // their "set" lines here).
    virtual void runCommand(dvrCommand const& command) = 0;
    // Marks the settings file for rewriting and returns at once.
    virtual void pleaseSaveSettings() = 0;
    // The core's writer of settings-kind files (full path, text without byte-order mark, whether to
    // keep daily backups): skips an unchanged file, writes through a temporary file, keeps the
    // checksum companion and the backups and raises its own system errors. False when this program
    // has no such writer, so that the caller writes the file by its own simpler means.
    virtual bool writeSettings(UString const& fileName, UString const& text, bool backup) = 0;
    // Whether the calling thread's login holds the named right ("c_viewsystemerrors"); false while
    // there is no core. Callers ask loginHasRights, which lets the system flag pass first.
    virtual bool hasRights(UString const& right) = 0;
    // Whether the calling thread's login may see the camera with this object name; false while there
    // is no core. Callers ask loginHasCamRights.
    virtual bool hasCamRights(UString const& objectName) = 0;
    // The core's task scheduler, which runs background work such as the entity file's save; null
    // while there is no core (before it made its scheduler and after it stopped it).
    virtual TaskScheduler* taskScheduler() = 0;
    // Queues a text event for the recording database: the time in seconds since 1970, the text, the
    // extra text and the link text. False, the event going nowhere, while there is no recording
    // store (a program or a configuration without storage).
    virtual bool pushTextEvent(std::int64_t time, UString const& text, UString const& extraText,
                               UString const& link) = 0;

protected:
    ~CoreServices() = default;
};

inline CoreServices& coreServices()
{
    return service<CoreServices>();
}

// Whether the calling thread's login holds the named right: a login with the system flag
// (dvr::LoginState::forceAdminMode) holds every right without asking; otherwise the core answers.
bool loginHasRights(UString const& right);
// Whether the calling thread's login may see the camera with this object name: the system flag
// passes; otherwise the core answers.
bool loginHasCamRights(UString const& objectName);

} // namespace dvr
