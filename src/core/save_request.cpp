// The settings-save request flag.
#include "core/save_request.h"

#include "objects/main_loop.h"

#include <atomic>

namespace {

// Repeated requests collapse into one flag, so many changes before the next main-loop refresh lead
// to at most one save.
std::atomic<bool> s_saveSettingsRequested = false;

} // namespace

void pleaseSaveSettings()
{
    s_saveSettingsRequested.store(true);
}

bool shouldSaveSettings()
{
    // One atomic exchange reads and clears, so a request arriving just afterwards stays set for
    // the next call.
    bool const requested = s_saveSettingsRequested.exchange(false);
    return requested && dvr::mainLoop().interfaceNotifier() != nullptr;
}
