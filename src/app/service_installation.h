// dvr::ServiceInstallation: the one place that installs every service the lower areas ask of the
// core, the users area and the application.
#pragma once

#include "app/app_services.h"
#include "app/recording_store.h"
#include "core/core_device_services.h"
#include "core/services.h"
#include "users/passwords.h"

#include <memory>

namespace dvr {

// Installs, for its lifetime, the core's, the users area's and the application's implementation of
// every service; the implementations installed before come back when it goes. Start-up makes one that
// lives until the process ends; tests of the application make one for their scope. Made and
// destroyed on the main thread; the services it installs answer any thread.
class ServiceInstallation {
public:
    ServiceInstallation();
    ~ServiceInstallation();
    ServiceInstallation(ServiceInstallation const&) = delete;
    ServiceInstallation& operator=(ServiceInstallation const&) = delete;

private:
    struct Installed;
    std::unique_ptr<Installed> m_installed;
};

} // namespace dvr
