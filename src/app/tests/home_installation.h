// A recorder installation inside a temporary folder for the start-up tests: a home folder, a brand
// file, a system configuration folder and an executable path of its own, put in force for the life
// of the object, with the file-creation mask 022 so that folder and file modes are predictable.
#pragma once

#include "testing/temp_folder.h"
#include "tools/installation_layout.h"

#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace dvr::testing {

class HomeInstallation {
public:
    // brandJson: the whole brand file.
    explicit HomeInstallation(std::string const& brandJson =
                                  "{\"productname\": \"Vorelt\", \"configdirname\": \"vorelt-test\", "
                                  "\"singleinstancename\": \"vorelt-lock-test\"}")
        : m_previousLayout(installationLayout()), m_previousMask(::umask(022))
    {
        m_folder.write("share/vorelt/resources/brand.json", brandJson);
        std::filesystem::create_directories(home());
        InstallationLayout layout;
        layout.homeDirectory = UString::fromUTF8(home());
        layout.userConfigParent = UString::fromUTF8(home());
        layout.executablePath = UString::fromUTF8(path("bin/voreltd"));
        layout.sharedDataRoot = UString::fromUTF8(path("share"));
        layout.systemConfigRoot = UString::fromUTF8(path("etc"));
        setInstallationLayout(layout);
    }
    ~HomeInstallation()
    {
        setInstallationLayout(m_previousLayout);
        ::umask(m_previousMask);
    }
    HomeInstallation(HomeInstallation const&) = delete;
    HomeInstallation& operator=(HomeInstallation const&) = delete;

    std::string path(std::string const& name) const { return (m_folder.path() / name).string(); }
    std::string home() const { return path("home"); }
    // Where this installation's settings file lies (nothing is written there by the fixture).
    std::string installationFile() const { return path("etc/vorelt/installation.conf"); }

private:
    TempFolder m_folder;
    InstallationLayout m_previousLayout;
    mode_t m_previousMask;
};

// The permission bits of path (following links); -1 when it does not exist.
inline int permissions(std::string const& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return -1;
    return static_cast<int>(status.st_mode & 07777);
}

} // namespace dvr::testing
