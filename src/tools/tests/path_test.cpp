// Tests of the path table: every id under a test layout, slot filling and its checked form, page
// file names, the source-tree redirection and the unknown ids.
#include "tools/path.h"

#include "layout_scope.h"
#include "testing/assert_capture.h"
#include "testing/case_check.h"
#include "testing/log_capture.h"
#include "testing/temp_folder.h"

#include <UnitTest++/UnitTestPP.h>
#include <boost/optional.hpp>

#include <cstdlib>
#include <string>
#include <vector>

using dvr::UString;

namespace {

// A home folder, a brand file naming the product "Vorelt" with the configuration folder
// ".vorelt-test", and an executable "voreltd" in a folder of its own, all inside a temporary folder.
struct TestInstallation {
    TestInstallation()
    {
        folder.write("share/vorelt/resources/brand.json",
                     "{\"productname\": \"Vorelt\", \"configdirname\": \"vorelt-test\"}");
        layout.homeDirectory = text("home dir");
        layout.userConfigParent = text("home dir");
        layout.executablePath = text("tree/bin/../bin/voreltd");
        layout.sharedDataRoot = text("share");
    }

    std::string path(std::string const& name) const { return (folder.path() / name).string(); }
    UString text(std::string const& name) const { return UString::fromUTF8(path(name)); }

    dvr::testing::TempFolder folder;
    dvr::InstallationLayout layout;
};

UString get(int id)
{
    return getPath(static_cast<dvrPath>(id));
}

UString getWith(int id, unsigned n, UString const& a, UString const& b = {}, UString const& c = {})
{
    return getPathWithParams(static_cast<dvrPathWithParams>(id), n, a, b, c);
}

} // namespace

SUITE(Path)
{
    TEST(EveryIdUnderATestLayout)
    {
        TestInstallation test;
        dvr::testing::LayoutScope scope(test.layout);
        std::string const home = test.path("home dir");
        std::string const config = home + "/.vorelt-test";
        std::string const res = test.path("share") + "/vorelt/resources";

        CHECK_EQUAL(UString::fromUTF8(home), homeDirectory());
        CHECK_EQUAL(UString::fromUTF8(config), userConfigDirectory());
        CHECK_EQUAL(test.text("tree/bin"), exeDirectory());
        CHECK_EQUAL(UString::fromUTF8(res), resourcesDirectory());
        CHECK_EQUAL(UString("/etc/vorelt/installation.conf"), dvr::Installation::current().installationSettingsFile());

        struct Case {
            int id;
            std::string expected;
        };
        std::vector<Case> const plain = {
            {101, config},
            {102, config + "/dvr.conf"},
            {103, "/usr/lib/vorelt/plugins"},
            {104, config + "/Plugins"},
            {105, home + "/Vorelt/Gallery"},
            {106, config + "/Layouts"},
            {107, config + "/Layouts/tabs"},
            {108, config + "/Layouts/trash"},
            {109, res + "/../languages"},
            {110, home + "/Vorelt"},
            {111, home + "/Vorelt/vorelt.log"},
            {112, config + "/__poll"},
            {113, res + "/alvarin"},
            {114, config + "/Bookmarks"},
            {115, config + "/Cache"},
            {116, config + "/Images"},
            {117, res + "/autoplay"},
            {118, config + "/fonts"},
            {119, res + "/Installer"},
        };
        for (Case const& c : plain)
            CHECK_CASE_EQUAL(c.id, UString::fromUTF8(c.expected), get(c.id));

        struct SlotCase {
            int id;
            unsigned n;
            std::string expected;
        };
        std::vector<SlotCase> const slotted = {
            {121, 1, config + "/A"},
            {122, 1, config + "/Cache/A"},
            {123, 1, "/var/lib/vorelt/capture/A"},
            {124, 2, "/var/lib/vorelt/capture/A/vlxB.tt"},
            {125, 1, "/var/lib/vorelt/capture/A"},
            {126, 1, "/var/lib/vorelt/capture/A/index.db"},
            {127, 1, config + "/Layouts/A"},
            {128, 1, config + "/Layouts/tabs/A"},
            {129, 1, config + "/Layouts/trash/A"},
            {130, 1, "A/index.db"},
            {131, 2, "A/B"},
            {132, 3, "A/B/vlxC.tt"},
            {133, 1, res + "/images/A"},
            {134, 1, res + "/icons/A"},
            {135, 1, res + "/buttons/A"},
            {136, 1, res + "/html/A"},
            {137, 1, res + "/xsl/A"},
            {138, 1, res + "/help/A"},
            {139, 1, "A.tmp"},
            {140, 1, res + "/fonts/A"},
            {141, 1, home + "/Vorelt/vorelt.A.log"},
            {142, 1, res + "/shaders/A"},
            {143, 1, res + "/styles/A"},
            {144, 1, res + "/A"},
            {145, 1, res + "/alvarin/default/A"},
        };
        for (SlotCase const& c : slotted)
            CHECK_CASE_EQUAL(c.id, UString::fromUTF8(c.expected), getWith(c.id, c.n, "A", "B", "C"));

        // A slot value is inserted as it is, also one that looks like a template.
        CHECK_EQUAL(UString::fromUTF8(config + "/%s$!~"), getWith(121, 1, "%s$!~"));
    }

    TEST(RootsAndProductComeFromTheLayout)
    {
        TestInstallation test;
        test.folder.write("share/vorelt/resources/brand.json",
                          "{\"productname\": \"Mu%sOtuote\", \"configdirname\": \"c\"}");
        test.layout.homeDirectory = test.text("100%s home");
        test.layout.libraryRoot = test.text("lib");
        test.layout.stateRoot = test.text("state");
        dvr::testing::LayoutScope scope(test.layout);
        CHECK_EQUAL(test.text("lib/mu%sotuote/plugins"), get(103));
        CHECK_EQUAL(test.text("state/mu%sotuote/capture/a/vlx0007.tt"), getCaptureFilePath('a', 7));
        CHECK_EQUAL(test.text("100%s home/Mu%sOtuote/mu%sotuote.3.log"), getWith(141, 1, "3"));
    }

    TEST(PageFileNames)
    {
        TestInstallation test;
        dvr::testing::LayoutScope scope(test.layout);
        struct Case {
            char letter;
            unsigned page;
            char const* root;
            char const* expected;
        };
        Case const cases[] = {
            {'a', 0, "", "/var/lib/vorelt/capture/a/vlx0000.tt"},
            {'z', 1234, "", "/var/lib/vorelt/capture/z/vlx1234.tt"},
            {'g', 10000, "", "/var/lib/vorelt/capture/g/vlx10000.tt"},
            {'u', 123456, "", "/var/lib/vorelt/capture/u/vlx123456.tt"},
            {'a', 0, "c:\\Users\\Vorelt\\backup", "c:\\Users\\Vorelt\\backup/a/vlx0000.tt"},
            {'z', 1234, "c:\\Users and Settings\\Vorelt\\backup", "c:\\Users and Settings\\Vorelt\\backup/z/vlx1234.tt"},
            {'g', 10000, "/home/Vorelt/backup", "/home/Vorelt/backup/g/vlx10000.tt"},
            {'u', 123456, "/Users/Vorelt/backup", "/Users/Vorelt/backup/u/vlx123456.tt"},
            {'b', 4294967295u, "/r", "/r/b/vlx4294967295.tt"},
        };
        for (Case const& c : cases)
            CHECK_CASE_EQUAL(c.expected, UString::fromUTF8(c.expected),
                             getCaptureFilePath(c.letter, c.page, UString::fromUTF8(c.root)));
    }

    TEST(CheckedSlots)
    {
        TestInstallation test;
        dvr::testing::LayoutScope scope(test.layout);
        std::string const layouts = test.path("home dir") + "/.vorelt-test/Layouts/";
        struct Case {
            char const* name;
            int id;
            unsigned n;
            std::string a, b, c;
            boost::optional<std::string> expected; // none: refused
        };
        std::vector<Case> const cases = {
            {"name", 127, 1, "main view", "", "", layouts + "main view"},
            {"three dots are a name", 127, 1, "...", "", "", layouts + "..."},
            {"empty name", 127, 1, "", "", "", boost::none},
            {"dot", 127, 1, ".", "", "", boost::none},
            {"dot dot", 127, 1, "..", "", "", boost::none},
            {"slash", 127, 1, "a/b", "", "", boost::none},
            {"leading slash", 122, 1, "/etc", "", "", boost::none},
            {"zero byte", 121, 1, std::string("a\0b", 3), "", "", boost::none},
            {"too few values", 124, 1, "a", "0001", "", boost::none},
            {"too many values", 121, 2, "a", "b", "", boost::none},
            {"folder slot takes a path", 131, 2, "/srv/backup", "index.db", "", std::string("/srv/backup/index.db")},
            {"empty folder", 131, 2, "", "index.db", "", boost::none},
            {"name after a folder", 131, 2, "/srv", "../etc", "", boost::none},
            {"page file under a root", 132, 3, "c:\\b k", "a", "0001", std::string("c:\\b k/a/vlx0001.tt")},
            {"letter with a slash", 132, 3, "/r", "a/..", "0001", boost::none},
            {"unknown id", 120, 1, "a", "", "", boost::none},
        };
        for (Case const& c : cases) {
            boost::optional<UString> const path = tryGetPathWithParams(
                static_cast<dvrPathWithParams>(c.id), c.n, UString::fromUTF8(c.a), UString::fromUTF8(c.b),
                UString::fromUTF8(c.c));
            CHECK_CASE_EQUAL(c.name, c.expected.has_value(), path.has_value());
            if (path && c.expected)
                CHECK_CASE_EQUAL(c.name, UString::fromUTF8(*c.expected), *path);
        }
    }

    TEST(TooFewValuesAssertAndStopAtTheFirstOpenSlot)
    {
        TestInstallation test;
        dvr::testing::LayoutScope scope(test.layout);
        dvr::testing::ExpectAsserts asserts;
        CHECK_EQUAL(UString("/var/lib/vorelt/capture/a/vlx"), getWith(124, 1, "a", "0001"));
        CHECK_EQUAL(1u, asserts.count());
        if (asserts.count() == 1)
            CHECK(asserts.asserts()[0].find("Too few parameters!") != std::string::npos);
    }

    TEST(UnknownIdsGiveTheEmptyPath)
    {
        TestInstallation test;
        dvr::testing::LayoutScope scope(test.layout);
        dvr::testing::LogCapture log;
        CHECK(get(120).empty());
        CHECK(get(100).empty());
        CHECK(getWith(146, 1, "a").empty());
        CHECK(log.contains("dvrPath 120 not defined!"));
    }

    TEST(ResourcesComeFromTheSourceTreeWhereItHasThem)
    {
        TestInstallation test;
        dvr::testing::LayoutScope scope(test.layout);
        std::string const installed = test.path("share") + "/vorelt/resources/brand.json";
        CHECK_EQUAL(UString::fromUTF8(installed), getWith(144, 1, "brand.json"));
        CHECK_EQUAL(test.text("share/vorelt/resources/images/x.png"), getWith(133, 1, "x.png"));

        test.folder.write("tree/resources/brand.json", "{}");
        CHECK_EQUAL(test.text("tree/resources/brand.json"), getWith(144, 1, "brand.json"));
        test.folder.write("tree/brand/Vorelt/common/resources/brand.json", "{}");
        CHECK_EQUAL(test.text("tree/brand/Vorelt/common/resources/brand.json"), getWith(144, 1, "brand.json"));
        // Only what the tree holds moves, file by file; paths outside the data root never do.
        CHECK_EQUAL(test.text("share/vorelt/resources/images/x.png"), getWith(133, 1, "x.png"));
        test.folder.write("tree/resources/images/x.png", "");
        CHECK_EQUAL(test.text("tree/resources/images/x.png"), getWith(133, 1, "x.png"));
        test.folder.write("tree/dvr.conf", "");
        CHECK_EQUAL(test.text("home dir/.vorelt-test/dvr.conf"), get(102));
    }

    TEST(HomeFromTheEnvironmentIsFrozenIntoTheTable)
    {
        TestInstallation test;
        char const* saved = std::getenv("HOME");
        std::string const previous = saved ? saved : "";
        test.layout.homeDirectory = "";
        ::setenv("HOME", test.path("first").c_str(), 1);
        {
            dvr::testing::LayoutScope scope(test.layout);
            CHECK_EQUAL(test.text("first/Vorelt"), get(110));
            ::setenv("HOME", test.path("second").c_str(), 1);
            CHECK_EQUAL(test.text("second"), homeDirectory());
            CHECK_EQUAL(test.text("first/Vorelt"), get(110));
            ::unsetenv("HOME");
            CHECK_EQUAL(UString("/"), homeDirectory());
        }
        if (saved)
            ::setenv("HOME", previous.c_str(), 1);
    }
}
