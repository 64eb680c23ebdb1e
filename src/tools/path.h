// Every folder and file location of the recorder, named by a path id: the user configuration folder
// and what it holds, the product folder in the home folder, plug-ins, translations, built-in resources,
// default recording spaces with their page files, and page files and databases under a given folder.
//
// The locations follow the installation layout in force (tools/installation_layout.h). The table of
// an installation is expanded on its first lookup of any id but ResourceFile: the home folder, the
// configuration folder and the product name (from the brand file) are frozen into it then. Any thread
// may call these functions.
#pragma once

#include "text/ustring.h"

#include <boost/optional/optional.hpp>

#include <cstdint>

namespace dvr {
class Installation;
}

// Complete locations without slots. The comments give each template: a leading "~" is the home
// folder, "&" the user configuration folder, "#" the resources folder; "$" is the product name and
// "!" the product name in lower case.
enum class dvrPath : std::int32_t {
    ConfigFolder = 101,      // "&" (no trailing "/")
    SettingsFile = 102,      // "&/dvr.conf"
    InstalledPlugins = 103,  // "/usr/lib/!/plugins"
    UserPlugins = 104,       // "&/Plugins"
    Gallery = 105,           // "~/$/Gallery"
    Layouts = 106,           // "&/Layouts"
    TabLayouts = 107,        // "&/Layouts/tabs"
    DeletedLayouts = 108,    // "&/Layouts/trash"
    Languages = 109,         // "#/../languages"
    ProductFolder = 110,     // "~/$"
    LogFile = 111,           // "~/$/!.log"
    HeartbeatFile = 112,     // "&/__poll"
    AlvarinResources = 113,  // "#/alvarin"
    Bookmarks = 114,         // "&/Bookmarks"
    Cache = 115,             // "&/Cache"
    Images = 116,            // "&/Images"
    Autoplay = 117,          // "#/autoplay"
    UserFonts = 118,         // "&/fonts"
    Installer = 119,         // "#/Installer"
};

// Locations with one to three "%s" slots, filled in order. The "/var/lib/!/capture" of ids 123 to 126
// is the installation's capture root when its layout sets one (InstallationLayout::captureRoot).
enum class dvrPathWithParams : std::int32_t {
    ConfigFile = 121,            // "&/%s": name
    CacheFile = 122,             // "&/Cache/%s": name
    DefaultSpaceFolder = 123,    // "/var/lib/!/capture/%s": recording space letter
    DefaultSpacePageFile = 124,  // "/var/lib/!/capture/%s/vlx%s.tt": letter, page number
    DefaultCaptureFolder = 125,  // "/var/lib/!/capture/%s": letter (the same as DefaultSpaceFolder)
    DefaultSpaceIndex = 126,     // "/var/lib/!/capture/%s/index.db": letter
    Layout = 127,                // "&/Layouts/%s": name
    TabLayout = 128,             // "&/Layouts/tabs/%s": name
    DeletedLayout = 129,         // "&/Layouts/trash/%s": name
    FolderIndex = 130,           // "%s/index.db": folder
    FileInFolder = 131,          // "%s/%s": folder, name
    PageFileUnderRoot = 132,     // "%s/%s/vlx%s.tt": root folder, letter, page number
    ResourceImage = 133,         // "#/images/%s": name
    ResourceIcon = 134,          // "#/icons/%s": name
    ResourceButton = 135,        // "#/buttons/%s": name
    WebPage = 136,               // "#/html/%s": name
    StyleSheet = 137,            // "#/xsl/%s": name
    HelpPage = 138,              // "#/help/%s": name
    TemporaryTwin = 139,         // "%s.tmp": file
    ResourceFont = 140,          // "#/fonts/%s": name
    RotatedLogFile = 141,        // "~/$/!.%s.log": copy number
    ResourceShader = 142,        // "#/shaders/%s": name
    ResourceStyle = 143,         // "#/styles/%s": name
    ResourceFile = 144,          // "#/%s": name; never builds the table, so it can locate the brand file
    AlvarinDefaultFile = 145,    // "#/alvarin/default/%s": name
};

// The location of id. An id the table does not hold gives the empty text (and a debug message).
dvr::UString getPath(dvrPath id);

// The template of id with its slots filled by the first n values: a for n = 1, a and b for n = 2, all
// three for any other n; callers pass empty texts for values they do not use. Values are inserted as
// they are, so a value holding "/" or ".." reaches outside the folder the template names: for names
// from outside use tryGetPathWithParams. n smaller than the number of slots is a programming error
// (an assertion "Too few parameters!"); the result then ends where the first unfilled slot stands. An
// id the table does not hold gives the empty text.
dvr::UString getPathWithParams(dvrPathWithParams id, unsigned n, dvr::UString const& a, dvr::UString const& b,
                               dvr::UString const& c);

// getPathWithParams for values taken from outside: no value unless n equals the number of slots and
// every value fits its slot. A name slot (a file or folder name, a letter, a number) takes exactly one
// path component: not empty, not "." or "..", without "/" or a zero byte. A folder or file slot
// (FolderIndex, the first slot of FileInFolder and PageFileUnderRoot, TemporaryTwin) takes any
// non-empty path without a zero byte. Never asserts or logs.
boost::optional<dvr::UString> tryGetPathWithParams(dvrPathWithParams id, unsigned n, dvr::UString const& a,
                                                   dvr::UString const& b = {}, dvr::UString const& c = {});

// The page file of page in the recording space with the one-letter id letter: in its default folder
// when root is empty (the installation's capture root, by default "/var/lib/" + product name in lower
// case + "/capture", then "/" + letter + "/vlx" + number + ".tt"), otherwise root + "/" + letter + "/vlx" + number + ".tt", the root used unchanged.
// The number has at least four digits, zero-padded; larger numbers keep all their digits.
dvr::UString getCaptureFilePath(char letter, unsigned page, dvr::UString const& root = {});

// The base folders of the installation layout in force; what the layout leaves empty is taken from
// the running system:
// the user configuration folder: the framework's user configuration folder (the home folder on
// Linux) + "/." + the brand value "configdirname", without a trailing "/"; read on each call;
dvr::UString userConfigDirectory();
// the home folder: the value of "HOME", "/" when it is not set; read on each call;
dvr::UString homeDirectory();
// the running executable's folder, absolute, without a trailing "/";
dvr::UString exeDirectory();
// the resources folder: "/usr/share/" + the executable's name without a trailing "d" + "/resources".
dvr::UString resourcesDirectory();
