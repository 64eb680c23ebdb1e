// The application's implementations of the services that the lower areas ask of it: the core's
// application services, the global settings and start-up state of users and core, the main loop,
// and the settings of mail sending and of the serial ports. Start-up installs them
// (app/service_installation.h).
#pragma once

#include "core/application_services.h"
#include "devices/camera_settings.h"
#include "image/image_settings.h"
#include "mail/mail_services.h"
#include "objects/main_loop.h"
#include "serial/serial_settings.h"
#include "users/global_state.h"

namespace dvr {

// The watchdog (app/ok_thread.h), the interface object g_inter (app/interface.h), the log file
// (app/log_file.h), handleGlobalCommand (app/global_commands.h), the build's plug-in devices
// (constructPluginDev: none in the daemon) and the local host number as serial number. Stateless.
class DaemonApplicationServices final : public ApplicationServices {
public:
    void stopOkThread() override;
    // Deletes g_inter and clears it; main thread.
    bool deleteInterface() override;
    void directLogToStderr() override;
    void setupLogging() override;
    // g_inter's prompt: false without the interface object, and false in the daemon anyway.
    bool queryLogin(UString const& right, bool flag, dvrAbortChecker* abortChecker) override;
    void handleGlobalCommand(dvrCommand const& command) override;
    dvrDevice* createPluginDevice(char const* typeKey, void* userData) override;
    int unitSerial() override;
};

// g_settings and g_initializing. Stateless.
class DaemonGlobalState final : public GlobalState {
public:
    dvrSettingSet* globalSettings() override;
    bool isInitializing() override;
};

// g_inter, the daemon interface object. Stateless; main thread.
class DaemonMainLoop final : public MainLoop {
public:
    dvrNotifier* interfaceNotifier() override;
};

// g_settings, and the password store's decryptPassword (users/passwords.h). Stateless.
class DaemonMailServices final : public MailServices {
public:
    dvrSettingSet* mailSettings() override;
    std::optional<UString> decryptPassword(UString const& stored) override;
};

// g_settings. Stateless.
class DaemonSerialSettings final : public SerialSettings {
public:
    dvrSettingSet const* globalSettings() override;
};

// g_settings. Stateless.
class DaemonImageSettings final : public ImageSettings {
public:
    dvrSettingSet const* globalSettings() override;
};

// g_settings. Stateless.
class DaemonCameraSettings final : public CameraSettings {
public:
    dvrSettingSet const* globalSettings() override;
};

} // namespace dvr
