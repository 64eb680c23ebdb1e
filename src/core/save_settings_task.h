// dvr::SaveSettingsTask: the core's background save of the settings file.
#pragma once

#include "runtime/task.h"
#include "text/ustring.h"

class dvrCore;

namespace dvr {

// Saves the core's settings file (with its daily backup) on a worker of the task scheduler. The core
// makes one when it has a configuration folder, with the system flag set, so every run passes the
// settings writer's "c_setup" check; the main-loop refresh pushes the same task again whenever a
// save is due. After a save that wrote the file, emits the core's settingsSavedSignal on the worker.
//
// Owned by the core's handle (and the scheduler while queued); the core outlives it.
class SaveSettingsTask : public Task {
public:
    SaveSettingsTask(int priority, dvrCore* core, UString path);

    void execute() override;

    UString const& getPath() const { return m_path; }

private:
    dvrCore* const m_core; // not owned
    UString const m_path;
};

} // namespace dvr
