// The application object, its main loop and exit status, and the daemon's build hooks.
#include "app/application.h"

#include "app/app_services.h"
#include "app/build_info.h"
#include "app/installation_file.h"
#include "app/interface.h"
#include "app/signals.h"
#include "app/start_banner.h"
#include "codecs/picture_codecs.h"
#include "core/console.h"
#include "core/core.h"
#include "database/sqlite_pool.h"
#include "devices/device.h"
#include "resources/resources.h"
#include "runtime/login_state.h"
#include "tools/brand.h"
#include "tools/command.h"
#include "tools/console_notice.h"
#include "tools/installation_layout.h"
#include "tools/path.h"
#include "tools/steady_clock.h"
#include "users/abstract_user_manager.h"
#include "users/user.h"

#include <wx/cmdline.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <array>
#include <unistd.h>

wxIMPLEMENT_APP_NO_MAIN(DVR);

namespace {

// Exit status by exit kind 0, 1 and 2.
constexpr std::array<std::int32_t, 3> exitStatusTable = {0, 1, 72};

} // namespace

int exitStatusOfKind(int kind)
{
    if (kind < 0 || static_cast<std::size_t>(kind) >= exitStatusTable.size())
        return 1;
    return exitStatusTable[static_cast<std::size_t>(kind)];
}

void runMainLoopRefresh()
{
    dvr::LoginState::SystemScope const system;
    runCommand(dvrCommand("refresh"));
}

// The start banner on standard output, once the start-up has started every device: what the daemon
// serves, its log file, how to stop it.
void sayStartBanner()
{
    std::vector<dvr::ServedAddress> const served =
        g_core != nullptr ? dvr::servedAddressesOf(*g_core) : std::vector<dvr::ServedAddress>();
    dvr::UString const product = getProductName() + dvr::US(" ") + dvr::UString::fromWX(getVersionText());
    bool const hasUsers =
        g_core != nullptr && g_core->getUserManager() != nullptr && !g_core->getUserManager()->getUsers().empty();
    for (std::string const& line :
         dvr::startBannerLines(product, served, getPath(dvrPath::LogFile), hasUsers, static_cast<long>(::getpid())))
        dvr::sayOnConsole(line);
}

// The network cameras that cannot be reached (and those back again), said on standard output too;
// checked once a second.
void sayCameraReach(dvr::CameraReachNotices& notices, std::int64_t& lastCheckMs)
{
    std::int64_t const nowMs = dvrSteadyClock::nowMs();
    if (g_core == nullptr || (lastCheckMs >= 0 && nowMs - lastCheckMs < 1000))
        return;
    lastCheckMs = nowMs;
    for (std::string const& line : notices.check(dvr::CameraReachNotices::networkCamerasOf(*g_core), nowMs / 1000)) {
        wxLogWarning("%s", wxString::FromUTF8(line));
        dvr::sayOnConsole(line);
    }
}

bool DVR::OnInit()
{
    s_instance = this;
    // The installation's files lie where the build installed them (or, run from the build tree, beside
    // the executable's folder).
    dvr::InstallationLayout layout = dvr::installationLayout();
    layout.sharedDataRoot = dvr::UString::fromWX(dvr::installedDataRoot());
    dvr::setInstallationLayout(layout);
    // The installation's keys hold before the resources are signed and checked and before any password
    // is read; a refused file stops the start, since other keys would misread every stored password.
    if (dvr::UString error; !dvr::loadInstallationSettings(error)) {
        wxLogError("Installation settings refused: %s", error.getWX());
        wxLog::FlushActive();
        return false;
    }
    // A capture root on the command line wins over the file's; it holds before the recording spaces are applied.
    if (wxString root; getCmdLineParser().Found("captureroot", &root)) {
        if (dvr::UString error; !dvr::overrideCaptureRoot(dvr::UString::fromWX(root), error)) {
            wxLogError("%s", error.getWX());
            wxLog::FlushActive();
            return false;
        }
    }
    {
        // The resources' pictures are decoded now, before OnInit_impl installs every service: the
        // picture decoding and the picture settings are lent to them for this step.
        dvr::CodecPictureServices pictureCodecs;
        dvr::DaemonImageSettings imageSettings;
        dvr::ScopedService<dvr::PictureCodecServices> const pictureCodecsInstalled(&pictureCodecs);
        dvr::ScopedService<dvr::ImageSettings> const imageSettingsInstalled(&imageSettings);
        std::optional<dvr::UString> signingKeyFile;
        if (wxString keyFile; getCmdLineParser().Found("signresourceswith", &keyFile))
            signingKeyFile = dvr::UString::fromWX(keyFile);
        resources::File::initAll(signingKeyFile);
    }
    SplashHelper splash;
    if (!OnInit_impl(splash))
        return false;
    if (g_core == nullptr)
        return true;
    dvrSharedObject<dvrCore::DeviceList const> const devices = g_core->devices().getDevices();
    if (devices.isValid()) {
        for (dvrSharedObject<dvrDevice> const& device : *devices) {
            if (device.isValid() && device->getType() == "httpserver")
                return true;
        }
    }
    g_core->addDevice(dvr::UString("httpserver"), dvr::UString());
    return true;
}

int DVR::OnExit()
{
    return OnExit_impl();
}

int DVR::OnRun()
{
    sayStartBanner();
    dvr::CameraReachNotices cameraReach;
    std::int64_t lastCameraCheckMs = -1;
    while (g_inter != nullptr) {
        g_inter->refresh();
        sayCameraReach(cameraReach, lastCameraCheckMs);
        wxMilliSleep(100);
        wxWakeUpIdle();
        ProcessPendingEvents();
        // The signal handler may not log: what it only noted is logged here, before the flush.
        dvr::logPendingSignals();
        wxLog::FlushActive();
        runMainLoopRefresh();
        dvr::sqlite_pool::closeExpiredIdleHandles();
    }
    return exitStatusOfKind(g_core ? static_cast<int>(g_core->whatKindOfExit()) : 0);
}

void DVR::OnEventLoopEnter(wxEventLoopBase*)
{
    OnEventLoopEnter_impl();
}

void DVR::OnUnhandledException()
{
    OnUnhandledException_impl();
}

bool DVR::OnExceptionInMainLoop()
{
    OnUnhandledException_impl();
}

void addAdditionalGUIorDaemonArguments(wxCmdLineParser& parser)
{
    parser.AddSwitch("D", wxEmptyString, wxEmptyString, 0);
}

bool shouldStartWatchdog()
{
    return true;
}

dvrDevice* constructPluginDev(char const*, void*)
{
    return nullptr;
}

void enableIdleEvents()
{
}

void postLoadSettings()
{
}

void postInit()
{
}

void addUISettings(dvrSettingSet*)
{
}

void addLoginSettings(dvrSettingSet*)
{
}

void handleGlobalGUICommand(dvrCommand const&)
{
}
