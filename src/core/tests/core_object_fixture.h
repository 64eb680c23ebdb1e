// Helpers for the tests of the core object itself: a real core on its own global settings, installed
// as g_core while it lives, and a counter of one notification flag.
#pragma once

#include "core/core.h"
#include "core/core_device_services.h"
#include "objects/setting_set.h"
#include "runtime/login_state.h"
#include "runtime/observer.h"

#include <functional>
#include <memory>
#include <optional>

namespace core_object_fixture {

// Global settings and a core built on them; g_core points to the core until the fixture goes (or
// destroy is called), the core's device services are installed while the fixture lives, and the
// calling thread's login is reset on both ends.
class TestCore {
public:
    explicit TestCore(std::optional<dvr::UString> configFolder = std::nullopt)
        : core(std::make_unique<dvrCore>(&globals, std::move(configFolder))), m_previous(g_core)
    {
        dvr::LoginState::current() = dvr::LoginState();
        g_core = core.get();
    }
    ~TestCore() { destroy(); }
    TestCore(TestCore const&) = delete;
    TestCore& operator=(TestCore const&) = delete;

    // Clears g_core, then deletes the core, as the shut-down does.
    void destroy()
    {
        if (!core)
            return;
        g_core = m_previous;
        core.reset();
        dvr::LoginState::current() = dvr::LoginState();
    }

    dvrCore* operator->() const { return core.get(); }

    dvr::CoreDeviceServices deviceServices;
    dvr::ScopedDeviceServices deviceServicesInstalled{deviceServices};
    dvrSettingSet globals;
    std::unique_ptr<dvrCore> core;

private:
    dvrCore* m_previous;
};

// Counts the notifications of one flag that a notifier raises while the counter lives, and hands
// their data (valid only during the notification) to inspect.
class NotifyCounter : public dvrObserver {
public:
    NotifyCounter(dvrNotifier& notifier, dvrNotifyFlag flag) : m_flag(flag) { notifier.addObserver(this, flag); }
    ~NotifyCounter() override { detachNotifiers(); }

    using dvrObserver::receiveNotify;
    void receiveNotify(dvrNotifier*, dvrNotifyFlag flag, dvrNotifyData* data) override
    {
        if (flag != m_flag)
            return;
        ++count;
        if (inspect)
            inspect(data);
    }

    int count = 0;
    std::function<void(dvrNotifyData*)> inspect;

private:
    dvrNotifyFlag const m_flag;
};

} // namespace core_object_fixture
