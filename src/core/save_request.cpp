// The settings-save request flag and the object model's hooks that lead to the settings writer.
#include "core/save_request.h"

#include "core/settings_file.h"
#include "objects/neighbours.h"

#include <atomic>

namespace {

std::atomic<bool> s_saveSettingsRequested = false;

void writeSettingsForObjects(dvr::UString const& fileName, dvr::UString const& text, bool backup)
{
    dvr::writeSettingsFile(fileName, text, backup);
}

struct SaveHooks {
    SaveHooks()
    {
        dvr::neighbours::connectPleaseSaveSettings(&pleaseSaveSettings);
        dvr::neighbours::connectWriteSettings(&writeSettingsForObjects);
    }
};

SaveHooks const s_saveHooks;

} // namespace

void pleaseSaveSettings()
{
    s_saveSettingsRequested.store(true);
}

bool shouldSaveSettings()
{
    bool const requested = s_saveSettingsRequested.exchange(false);
    return requested && dvr::neighbours::interfaceNotifier() != nullptr;
}
