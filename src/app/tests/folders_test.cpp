// Tests of the recorder's folders: the list with its modes, one folder with its parents, a folder
// that cannot be made, and the move of the old configuration folder.
#include "app/folders.h"

#include "home_installation.h"
#include "testing/case_check.h"
#include "testing/log_capture.h"
#include "tools/path.h"

#include <UnitTest++/UnitTestPP.h>
#include <wx/log.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using dvr::testing::HomeInstallation;
using dvr::testing::permissions;

namespace fs = std::filesystem;

SUITE(Folders)
{
    TEST(FreshHomeGetsEveryFolderWithItsMode)
    {
        HomeInstallation test;
        dvr::testing::LogCapture log;
        CHECK(createMissingFolders());

        struct Case {
            char const* name;
            std::string path;
            int mode;
        };
        std::string const config = test.home() + "/.vorelt-test";
        // Only the configuration folder is closed to other users; the folders inside it have the
        // wider mode but are reached through it.
        std::vector<Case> const cases = {
            {"product folder", test.home() + "/Vorelt", 0755},
            {"configuration folder", config, 0700},
            {"plug-ins", config + "/Plugins", 0755},
            {"gallery", test.home() + "/Vorelt/Gallery", 0755},
            {"layouts", config + "/Layouts", 0755},
            {"bookmarks", config + "/Bookmarks", 0755},
            {"cache", config + "/Cache", 0755},
            {"images", config + "/Images", 0755},
        };
        for (Case const& c : cases) {
            CHECK_CASE(c.name, fs::is_directory(c.path));
            CHECK_CASE_EQUAL(c.name, c.mode, permissions(c.path));
        }
        // The heartbeat file must lie directly in the configuration folder, so that no further
        // folder has to be made for it.
        CHECK_EQUAL(config, fs::path(getPath(dvrPath::HeartbeatFile).getUTF8()).parent_path().string());

        // A second start finds everything in place and changes nothing.
        fs::permissions(config + "/Cache", fs::perms(0750));
        CHECK(createMissingFolders());
        // A new cache folder would get 0755, so 0750 shows that the mode is applied only when a
        // folder is made and an administrator's change survives a restart.
        CHECK_EQUAL(0750, permissions(config + "/Cache"));
    }

    TEST(AFolderThatCannotBeMadeDoesNotStopTheOthers)
    {
        HomeInstallation test;
        // The temporary stream closes at the end of the statement, so the file is in place before
        // the folders are made. It blocks the product folder and, with it, the gallery below.
        std::ofstream(test.home() + "/Vorelt") << "a file where the product folder belongs";
        dvr::testing::LogCapture log;
        // The result is false as soon as one folder fails, yet the rest of the list is still
        // worked through, as the images folder shows.
        CHECK(!createMissingFolders());
        CHECK(!fs::is_directory(test.home() + "/Vorelt/Gallery"));
        CHECK(fs::is_directory(test.home() + "/.vorelt-test/Images"));
        CHECK(!log.messages().empty());
    }

    TEST(OneFolderWithItsMissingParents)
    {
        HomeInstallation test;
        std::string const top = test.home() + "/a";
        // The trailing slash must not count as a further level.
        std::string const path = top + "/b/c/";
        {
            dvr::testing::LogCapture log;
            CHECK(mkdirIfNotThere(dvr::UString::fromUTF8(path), 0750));
            // The parents made on the way get the requested mode as well, not only the last
            // folder.
            for (std::string const& level : {top, top + "/b", top + "/b/c"})
                CHECK_CASE_EQUAL(level.c_str(), 0750, permissions(level));

            // Each prefix goes to the debug log, the last ones being the three new levels in order.
            std::vector<std::string> debug;
            for (auto const& message : log.messages())
                if (message.level == wxLOG_Debug)
                    debug.push_back(message.text);
            // Stops the test before the subtractions below could wrap around. The prefixes above
            // the new levels are logged too, and their number depends on where the test's home
            // lies, so the entries are counted from the end.
            REQUIRE CHECK(debug.size() >= 3);
            CHECK_EQUAL(top, debug[debug.size() - 3]);
            CHECK_EQUAL(top + "/b", debug[debug.size() - 2]);
            CHECK_EQUAL(top + "/b/c", debug[debug.size() - 1]);
        }
        {
            dvr::testing::LogCapture log;
            CHECK(mkdirIfNotThere(dvr::UString::fromUTF8(path), 0700));
            // A folder that is already there succeeds without a log entry and keeps its 0750,
            // although 0700 is asked for.
            CHECK(log.messages().empty());
            CHECK_EQUAL(0750, permissions(top + "/b/c"));
        }
        {
            dvr::testing::LogCapture log;
            std::ofstream(test.home() + "/file") << "x";
            // An existing path is not enough: a plain file in the place of the folder is a
            // failure, and so is an empty path.
            CHECK(!mkdirIfNotThere(dvr::UString::fromUTF8(test.home() + "/file"), 0755));
            CHECK(!mkdirIfNotThere("", 0755));
        }
    }

    TEST(OldConfigurationFolderMovedAndLinked)
    {
        struct Case {
            char const* name;
            char const* productName;
            char const* configName;
            bool oldFolder;      // ".dvr" holds a settings file before the start
            bool newFolder;      // the configuration folder exists before the start
            bool moved;          // the settings file ends up in the configuration folder
            bool linked;         // ".dvr" ends up a link to the configuration folder
        };
        // The old folder moves only for the product "Vorelt" and only when the configuration
        // folder does not exist yet. With both present, neither is touched, so no settings are
        // overwritten. In "same folder" the configuration folder is ".dvr" itself: the file counts
        // as moved because it is already there, and no link may point to itself.
        std::vector<Case> const cases = {
            {"old folder moved", "Vorelt", "vorelt-test", true, false, true, true},
            {"existing folder linked", "Vorelt", "vorelt-test", false, true, false, true},
            {"both kept", "Vorelt", "vorelt-test", true, true, false, false},
            {"dot in the folder name", "Vorelt", "vorelt.test", true, false, true, true},
            {"other product", "Other", "vorelt-test", true, false, false, false},
            {"same folder", "Vorelt", "dvr", true, false, true, false},
        };
        for (Case const& c : cases) {
            // The product and configuration folder names come from a brand text built for each
            // case, so every case starts with a home of its own.
            HomeInstallation test(std::string("{\"productname\": \"") + c.productName + "\", \"configdirname\": \"" +
                                  c.configName + "\"}");
            std::string const legacy = test.home() + "/.dvr";
            std::string const config = test.home() + "/." + c.configName;
            if (c.oldFolder) {
                fs::create_directory(legacy);
                // The file marks the old folder's content: finding it in the configuration folder
                // afterwards tells a real move from a newly made, empty folder.
                std::ofstream(legacy + "/dvr.conf") << "settings";
            }
            if (c.newFolder)
                fs::create_directory(config);

            dvr::testing::LogCapture log;
            // The call succeeds in every case, also where the old folder is left alone.
            CHECK_CASE(c.name, createMissingFolders());
            CHECK_CASE_EQUAL(c.name, c.moved, fs::exists(config + "/dvr.conf"));
            bool const isLink = fs::is_symlink(legacy);
            CHECK_CASE_EQUAL(c.name, c.linked, isLink);
            if (isLink) {
                // The link holds only the folder's name, such as ".vorelt-test", not a full path,
                // so it stays valid when the home folder is moved.
                CHECK_CASE_EQUAL(c.name, std::string(".") + c.configName, fs::read_symlink(legacy).string());
                // Follows the link and compares the folders themselves, which proves that the
                // relative name resolves to the configuration folder.
                CHECK_CASE(c.name, fs::equivalent(legacy, config));
            }
        }
    }
}
