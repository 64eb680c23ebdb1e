// dvr::DaemonSystemWindows: the about page, the build's texts, the language and the restart for the
// system windows of the web pages.
#pragma once

#include "windows/system_window_services.h"

namespace dvr {

// about::aboutDialogItems for web pages, the build's constants, g_selectedLocale's language, and a
// restart through g_core's kind of exit and the console's "quit", and g_core's links to other
// recorders. Stateless; any page thread.
class DaemonSystemWindows final : public SystemWindowServices {
public:
    std::vector<about::AboutItem> aboutItems() override;
    UString versionText() override;
    UString buildIdentifier() override;
    UString languageName() override;
    void restart() override;
    UString connectedRecorderLabel(int hostNumber) override;
};

} // namespace dvr
