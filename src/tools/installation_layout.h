// Where the installation and the user's folders are: the one place the path table and the brand
// file are located from, which the daemon sets from the real environment and tests set to folders
// of their own.
#pragma once

#include "text/ustring.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace dvr {

// The base folders of the installation. An empty text stands for what the running system reports.
struct InstallationLayout {
    // The user's home folder; empty: the environment variable "HOME", "/" when it is not set.
    UString homeDirectory;
    // The folder that holds the user configuration folder; empty: the framework's user
    // configuration folder (the home folder on Linux).
    UString userConfigParent;
    // The running executable's full path; empty: as the framework reports it.
    UString executablePath;
    // The resources folder; empty: sharedDataRoot + "/" + the executable's name without a trailing
    // "d" + "/resources".
    UString resourcesDirectory;
    // The system folders that the installed plug-ins, the default recording spaces and the resources
    // lie under; a path template that begins with "/usr/lib/" or "/var/lib/" starts with these instead.
    UString libraryRoot = "/usr/lib";
    UString stateRoot = "/var/lib";
    UString sharedDataRoot = "/usr/share";
    // The capture root: the folder that holds the capture folders of the recording spaces (one per
    // space letter, with the page files and possibly the index database); empty: stateRoot + "/" +
    // the product name in lower case + "/capture".
    UString captureRoot;
    // The system configuration folder that holds the installation settings file.
    UString systemConfigRoot = "/etc";
};

// Makes layout the one in force for every later path and brand lookup. The path table and the brand
// values are built again, on their next lookup, from the new layout. Meant for the start-up, before
// any other thread looks up paths, and for tests; lookups running meanwhile on other threads finish
// with the layout they began with.
void setInstallationLayout(InstallationLayout const& layout);
// The layout in force: the last one set, or the default (everything from the running system).
InstallationLayout const& installationLayout();

// One installation as a layout makes it: the base folders, the brand values read from its brand file
// and its expanded path table, each built once on first use (concurrent first users wait) and only
// read afterwards. Every installation made stays alive until the process ends, so references into it
// (brand values) stay valid after the layout changes.
class Installation {
public:
    // A path template split at its "%s" slots, with "~", "&", "#", "$" and "!" already expanded:
    // slots + 1 literal pieces.
    struct Template {
        std::vector<std::string> pieces;
    };

    explicit Installation(InstallationLayout const& layout);
    Installation(Installation const&) = delete;
    Installation& operator=(Installation const&) = delete;

    // The installation of the layout in force.
    static Installation const& current();

    InstallationLayout const& layout() const { return m_layout; }
    // Read from the environment and the framework on each call unless the layout fixes them.
    UString homeDirectory() const;
    UString userConfigDirectory() const;
    // Computed when the installation is made.
    UString const& exeDirectory() const { return m_exeDirectory; }
    UString const& resourcesDirectory() const { return m_resourcesDirectory; }
    // The installation settings file (the password key material and the resource signing key):
    // systemConfigRoot + "/" + the executable's name without a trailing "d" + "/installation.conf".
    // Found without the brand file, whose signature can only be checked once this file is read.
    UString const& installationSettingsFile() const { return m_installationSettingsFile; }
    // The path moved into the source tree when the executable runs from one and the tree holds the
    // file or folder; otherwise the path unchanged. Looks at the file system on every call.
    UString redirectToProjectDir(UString const& path) const;

    // The text values of the brand file, read on first use.
    std::map<UString, UString> const& brandTexts() const;
    // The brand text under key; the empty text when the brand file has none.
    UString const& brandText(UString const& key) const;
    // The expanded path table, built on first use from the brand values (defined with the paths).
    std::map<std::int32_t, Template> const& pathTable() const;

private:
    InstallationLayout m_layout;
    UString m_exeDirectory;
    UString m_resourcesDirectory;
    UString m_installationSettingsFile;
    mutable std::once_flag m_brandOnce;
    mutable std::map<UString, UString> m_brandTexts;
    mutable std::once_flag m_tableOnce;
    mutable std::map<std::int32_t, Template> m_pathTable;
};

// Builders behind Installation's first-use tables, defined with the brand values and the paths.
std::map<UString, UString> loadBrandTexts(Installation const& installation);
std::map<std::int32_t, Installation::Template> expandPathTable(Installation const& installation);

} // namespace dvr
