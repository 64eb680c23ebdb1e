// dvr::DaemonSystemWindows.
#include "app/system_windows_services.h"

#include "app/about.h"
#include "app/build_info.h"
#include "app/language.h"
#include "core/console.h"
#include "core/core.h"
#include "devices/device.h"
#include "tools/command.h"

#include <wx/intl.h>

#include <chrono>
#include <thread>

namespace dvr {

namespace {

// How long the restart waits before the program starts to end, so that the notice of the page that
// asked reaches its browser.
constexpr std::chrono::milliseconds restartPause{5000};

} // namespace

std::vector<about::AboutItem> DaemonSystemWindows::aboutItems()
{
    // True asks for the web page's ending of the list, with links to the documents instead of the
    // path through the Help menu.
    return about::aboutDialogItems(true);
}

UString DaemonSystemWindows::versionText()
{
    return UString::fromWX(getVersionText());
}

UString DaemonSystemWindows::buildIdentifier()
{
    // The qualification is needed: an unqualified call would find this method itself.
    return UString::fromWX(dvr::buildIdentifier());
}

UString DaemonSystemWindows::languageName()
{
    // wxWidgets gives null for a language it does not know; the name is then empty.
    wxLanguageInfo const* const info = wxLocale::GetLanguageInfo(g_selectedLocale);
    return info != nullptr ? UString::fromWX(info->CanonicalName) : UString();
}

void DaemonSystemWindows::restart()
{
    // Blocks the calling thread for the whole pause, so this must not run on the main thread.
    std::this_thread::sleep_for(restartPause);
    // The kind is set before "quit" is queued, so that the ending program already finds it.
    // Without a core the program is still told to quit.
    if (g_core != nullptr)
        g_core->setKindOfExit(dvrCore::Restart);
    enqueueCommand(dvrCommand(US("quit")));
}

UString DaemonSystemWindows::connectedRecorderLabel(int hostNumber)
{
    if (g_core == nullptr)
        return {};
    dvrSharedObject<dvrDevice> const link = g_core->devices().findClientBySerialNumber(hostNumber, std::nullopt);
    return link ? link->getLabel() : UString();
}

} // namespace dvr
