// The core's background save of the settings file.
#include "core/save_settings_task.h"

#include "core/core.h"

#include <utility>

namespace dvr {

SaveSettingsTask::SaveSettingsTask(int priority, dvrCore* core, UString path)
    : Task(priority), m_core(core), m_path(std::move(path))
{
}

void SaveSettingsTask::execute()
{
    if (m_core->saveSettings(m_path, true, std::nullopt))
        m_core->getSettingsSavedSignal().signal();
}

} // namespace dvr
