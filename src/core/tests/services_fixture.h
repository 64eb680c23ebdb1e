// What the core's tests install in place of start-up's services: the core's own answers to the lower
// areas (its device services among them), the users area's password scrambling, and the application's parts answered as a program
// without an application; and a fake of the application's services that tests build on.
#pragma once

#include "core/application_services.h"
#include "core/core_device_services.h"
#include "core/services.h"
#include "mail/mail_services.h"
#include "objects/main_loop.h"
#include "serial/serial_settings.h"
#include "users/global_state.h"
#include "users/passwords.h"

#include <memory>
#include <utility>

namespace core_fixture {

// An object kept on the heap for a test's scope, used through the reference heldObject gives.
// Cores, entity managers and the fixtures that own them live there: the thread sanitizer learns that
// a plain mutex has ended only when its memory is freed, so the mutexes of such an object on the
// stack would hand their lock orders on to whatever the next test puts at the same addresses, and
// two unrelated orders would join into a cycle no run can form.
template <typename T> class HeapHeld {
public:
    template <typename... Args>
    explicit HeapHeld(Args&&... args) : m_object(std::make_unique<T>(std::forward<Args>(args)...))
    {
    }
    T& object() const { return *m_object; }

private:
    std::unique_ptr<T> const m_object;
};

// The implementation installed now, else the service's stand-in.
template <typename Service> Service* installedOrStandIn()
{
    Service* const installed = dvr::installedService<Service>();
    return installed != nullptr ? installed : &Service::standIn();
}

// Installed for its lifetime; a fixture that makes a core holds it as its first base, so that the
// services exist before the core and go after it. The application's parts keep a fake the test
// installed before; otherwise they answer through their stand-ins, installed on purpose: no
// watchdog, interface, prompt or log file; "global" values stored silently; no global settings, not
// initialising; no main loop; no mail or serial settings.
class CoreServicesInstalled {
public:
    CoreServicesInstalled() = default;
    CoreServicesInstalled(CoreServicesInstalled const&) = delete;
    CoreServicesInstalled& operator=(CoreServicesInstalled const&) = delete;

private:
    dvr::CoreObjectServices m_coreServices;
    dvr::CoreDirectory m_directory;
    dvr::CoreDatabaseRights m_databaseRights;
    dvr::CoreServerSearch m_serverSearch;
    dvr::CoreDeviceServices m_deviceServices;
    dvr::PasswordScrambling m_passwordScrambling;

    dvr::ScopedService<dvr::CoreServices> const m_coreServicesInstalled{&m_coreServices};
    dvr::ScopedService<dvr::Directory> const m_directoryInstalled{&m_directory};
    dvr::ScopedService<dvr::DatabaseRights> const m_databaseRightsInstalled{&m_databaseRights};
    dvr::ScopedService<dvr::ServerSearch> const m_serverSearchInstalled{&m_serverSearch};
    dvr::ScopedService<dvr::DeviceServices> const m_deviceServicesInstalled{&m_deviceServices};
    dvr::ScopedService<dvr::PasswordScrambler> const m_passwordScramblerInstalled{&m_passwordScrambling};
    dvr::ScopedService<dvr::ApplicationServices> const m_noApplication{installedOrStandIn<dvr::ApplicationServices>()};
    dvr::ScopedService<dvr::GlobalState> const m_noGlobalState{installedOrStandIn<dvr::GlobalState>()};
    dvr::ScopedService<dvr::MainLoop> const m_noMainLoop{installedOrStandIn<dvr::MainLoop>()};
    dvr::ScopedService<dvr::MailServices> const m_noMail{installedOrStandIn<dvr::MailServices>()};
    dvr::ScopedService<dvr::SerialSettings> const m_noSerialSettings{installedOrStandIn<dvr::SerialSettings>()};
};

// A fake of the application's services: what a subclass does not override is answered by the
// implementation installed when it was made (or the stand-in, when there was none). Installed as
// InstalledApplication<Fake>.
class ApplicationFake : public dvr::ApplicationServices {
public:
    ApplicationFake() = default;
    ApplicationFake(ApplicationFake const&) = delete;
    ApplicationFake& operator=(ApplicationFake const&) = delete;

    void stopOkThread() override { outer().stopOkThread(); }
    bool deleteInterface() override { return outer().deleteInterface(); }
    void directLogToStderr() override { outer().directLogToStderr(); }
    void setupLogging() override { outer().setupLogging(); }
    bool queryLogin(dvr::UString const& right, bool flag, dvrAbortChecker* abortChecker) override
    {
        return outer().queryLogin(right, flag, abortChecker);
    }
    void handleGlobalCommand(dvrCommand const& command) override { outer().handleGlobalCommand(command); }
    dvrDevice* createPluginDevice(char const* typeKey, void* userData) override
    {
        return outer().createPluginDevice(typeKey, userData);
    }
    int unitSerial() override { return outer().unitSerial(); }

protected:
    ~ApplicationFake() = default;

    dvr::ApplicationServices& outer() const { return m_outer; }

private:
    dvr::ApplicationServices& m_outer = *installedOrStandIn<dvr::ApplicationServices>();
};

// A fake of the application's services, installed while it lives.
template <typename Fake> using InstalledApplication = dvr::Installed<dvr::ApplicationServices, Fake>;

} // namespace core_fixture
