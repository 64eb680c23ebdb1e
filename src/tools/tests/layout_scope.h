// Puts an installation layout in force for one test.
#pragma once

#include "tools/installation_layout.h"

namespace dvr::testing {

// While alive, layout is the installation layout in force; the destructor puts the previous one back.
class LayoutScope {
public:
    explicit LayoutScope(InstallationLayout const& layout) : m_previous(installationLayout())
    {
        setInstallationLayout(layout);
    }
    ~LayoutScope() { setInstallationLayout(m_previous); }
    LayoutScope(LayoutScope const&) = delete;
    LayoutScope& operator=(LayoutScope const&) = delete;

private:
    InstallationLayout m_previous;
};

} // namespace dvr::testing
