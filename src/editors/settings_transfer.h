// dvr::SettingsTransfer: what the settings pages ask of the core for the whole settings file: its
// text for an export, and an uploaded file queued to replace chosen parts of it at shut-down.
#pragma once

#include "runtime/service.h"
#include "text/ustring.h"

#include <cstdint>

namespace dvr {

// The categories of an imported settings file, as bits of the mask the core is given.
enum class SettingCategory : std::uint16_t {
    Everything = 1,
    Users = 2,
    Storages = 4,
};

// Implemented by start-up over the core; tests install a fake. Any thread.
class SettingsTransfer {
public:
    static constexpr char serviceName[] = "settings file transfer of the settings pages";
    static constexpr ServiceAbsence absence = ServiceAbsence::Fails;
    // Writes no text (false) and queues nothing.
    static SettingsTransfer& standIn();

    // The complete settings file text, written into text; false (text untouched) when the calling
    // thread's login lacks "c_setup" or there is no core.
    virtual bool createSettings(UString& text) = 0;
    // Keeps the file text as the pending import for the categories of the mask (a later one replaces
    // it); the core applies it when it writes its settings file at shut-down.
    virtual void queueImportSettings(UString const& text, std::uint16_t mask) = 0;

protected:
    ~SettingsTransfer() = default;
};

inline SettingsTransfer& settingsTransfer()
{
    return service<SettingsTransfer>();
}

} // namespace dvr
