// The core's event services.
#include "core/event_services.h"

#include "core/core.h"
#include "devices/camera.h"
#include "devices/device.h"
#include "objects/setting_set.h"
#include "rules/event_services.h"
#include "store/file_system.h"
#include "store/running_store.h"
#include "users/global_state.h"

namespace dvr {

namespace {

// Answers the event code's questions by looking up the process-wide object at the moment of each
// call: the global settings, g_core or the running store. Nothing is cached between calls, so the
// answers follow whatever is installed at that time. When the object is null the answer is
// neutral: false, nullopt, or a text event that goes nowhere.
class CoreEventServices final : public EventServices {
public:
    bool legacyNotifications() override
    {
        dvrSettingSet const* const settings = globalState().globalSettings();
        return settings != nullptr && settings->getI(US("legacynotifications")) != 0;
    }

    std::optional<EventCamera> camera(UString const& name) override
    {
        dvrCore const* const core = g_core;
        if (core == nullptr)
            return std::nullopt;
        // The local handle holds the camera until the answer has been built from it.
        dvrSharedObject<dvrCamera> const found = core->devices().getCamera(name);
        if (!found)
            return std::nullopt;
        return EventCamera{found->getName(), found->getImage()};
    }

    bool hasDevice(UString const& name) override
    {
        dvrCore const* const core = g_core;
        return core != nullptr && core->devices().getDevice(name);
    }

    void storeTextEvent(std::int64_t time, UString const& text, UString const& extraText,
                        UString const& link) override
    {
        dvrFileSystem* const store = runningStore();
        // A row that arrives while there is no writing store is dropped silently; the caller gets
        // no sign of it.
        if (store != nullptr && store->isWriting())
            store->pushTextEvent(time, text, extraText, link);
    }
};

CoreEventServices s_coreEventServices;

} // namespace

EventServices& coreEventServices()
{
    return s_coreEventServices;
}

} // namespace dvr
