// Tests of checksum companions: the path rule, the written line, the check, the atomic replacement
// and agreement with the standard sha1sum tool.
#include "text/checksum_file.h"

#include "text/file_writing.h"
#include "text/ustring.h"

#include "testing/case_check.h"
#include "testing/file_size_limit.h"
#include "testing/temp_folder.h"

#include <UnitTest++/UnitTestPP.h>
#include <wx/string.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

dvr::UString pathOf(fs::path const& file)
{
    return dvr::UString::fromUTF8(file.string());
}

std::vector<std::string> namesIn(fs::path const& folder)
{
    std::vector<std::string> names;
    for (auto const& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Runs the standard tool on a companion inside `folder`; true when it reports the file OK.
bool sha1sumAccepts(fs::path const& folder, std::string const& companion)
{
    std::string const command =
        "cd '" + folder.string() + "' && sha1sum --quiet -c '" + companion + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

} // namespace

SUITE(ChecksumFile)
{
    TEST(CompanionPathIsAHiddenFileBeside)
    {
        struct Case {
            char const* path;
            char const* companion;
        } const cases[] = {
            {"/srv/conf/settings.conf", "/srv/conf/.settings.conf.SHA1SUM"},
            {"conf/a.b.c", "conf/.a.b.c.SHA1SUM"},
            {"/srv/conf/noextension", "/srv/conf/.noextension.SHA1SUM"},
            {"/srv/kööki/äänet.conf", "/srv/kööki/.äänet.conf.SHA1SUM"},
            {"settings.conf", ".settings.conf.SHA1SUM"},
        };
        for (Case const& c : cases) {
            dvr::UString const companion = dvr::SHA1sumFileName(dvr::UString::fromUTF8(c.path));
            CHECK_CASE_EQUAL(c.path, std::string(c.companion), companion.getUTF8());
            CHECK_CASE(c.path, dvr::SHA1sumFileName(wxString::FromUTF8(c.path)) == wxString::FromUTF8(c.companion));
        }
    }

    TEST(WrittenCompanionHoldsOneSha1sumLine)
    {
        dvr::testing::TempFolder folder;
        fs::path const file = folder.write("settings.conf", "abc");
        CHECK(dvr::writeSHA1sumFileForContent(pathOf(file), "abc"));

        std::string const line = dvr::testing::TempFolder::read(folder.file(".settings.conf.SHA1SUM"));
        CHECK_EQUAL("a9993e364706816aba3e25717850c26c9cd0d89d *settings.conf\n", line);
        CHECK_EQUAL(56u, line.size());
        std::vector<std::string> const expected = {".settings.conf.SHA1SUM", "settings.conf"};
        CHECK(namesIn(folder.path()) == expected); // no temporary twin left behind

        // A new companion gets the default permissions for new files, not those of a private temporary.
        mode_t const mask = ::umask(022);
        ::umask(mask);
        auto const permissions = fs::status(folder.file(".settings.conf.SHA1SUM")).permissions();
        CHECK_EQUAL(static_cast<int>(0666 & ~mask), static_cast<int>(permissions));

        // Rewriting replaces the line; a digest byte of 0xff renders as two digits.
        std::string const content = "settings 117";
        folder.write("settings.conf", content);
        CHECK(dvr::writeSHA1sumFileForContent(pathOf(file), content));
        CHECK_EQUAL("ff1576811b5f2724d56d4c37cc18688102b3fa5d *settings.conf\n",
                    dvr::testing::TempFolder::read(folder.file(".settings.conf.SHA1SUM")));
    }

    TEST(CheckComparesTheFirstFortyBytes)
    {
        std::string const content = "line one\nline two\n";
        struct Case {
            char const* name;
            std::string fileBytes; // empty with missingFile: no file
            bool missingFile;
            std::string companion;
            bool missingCompanion;
            bool verifies;
        };
        // The companion as the writer makes it for `content`.
        dvr::testing::TempFolder reference;
        fs::path const referenceFile = reference.write("f", content);
        CHECK(dvr::writeSHA1sumFileForContent(pathOf(referenceFile), content));
        std::string const written = dvr::testing::TempFolder::read(reference.file(".f.SHA1SUM"));
        std::string const hex = written.substr(0, 40);
        std::string upper = hex;
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

        Case const cases[] = {
            {"as written", content, false, written, false, true},
            {"one byte changed", "line one\nline twO\n", false, written, false, false},
            {"byte appended", content + "x", false, written, false, false},
            {"missing companion", content, false, "", true, false},
            {"missing file", "", true, written, false, false},
            {"39 bytes", content, false, hex.substr(0, 39), false, false},
            {"upper case", content, false, upper + " *f\n", false, false},
            {"leading blank", content, false, " " + hex + " *f\n", false, false},
            {"another name", content, false, hex + " *other.conf\n", false, true},
            {"digits alone", content, false, hex, false, true},
            {"more lines", content, false, hex + " *f\r\nnoise\n", false, true},
        };
        for (Case const& c : cases) {
            dvr::testing::TempFolder folder;
            if (!c.missingFile)
                folder.write("f", c.fileBytes);
            if (!c.missingCompanion)
                folder.write(".f.SHA1SUM", c.companion);
            CHECK_CASE_EQUAL(c.name, c.verifies, dvr::checkSHA1sumForFile(pathOf(folder.file("f"))));
        }
    }

    TEST(EmptyFileVerifiesAgainstEmptyContent)
    {
        dvr::testing::TempFolder folder;
        fs::path const file = folder.write("empty", "");
        CHECK(dvr::writeSHA1sumFileForContent(pathOf(file), ""));
        CHECK(dvr::checkSHA1sumForFile(pathOf(file)));
        CHECK_EQUAL("da39a3ee5e6b4b0d3255bfef95601890afd80709 *empty\n",
                    dvr::testing::TempFolder::read(folder.file(".empty.SHA1SUM")));
    }

    TEST(LargeFileIsReadInBlocks)
    {
        dvr::testing::TempFolder folder;
        std::string content(1024 * 5 + 17, '\0');
        for (std::size_t i = 0; i < content.size(); ++i)
            content[i] = static_cast<char>(i * 31 + 7);
        fs::path const file = folder.write("big.bin", content);
        CHECK(dvr::writeSHA1sumFileForContent(pathOf(file), content));
        CHECK(dvr::checkSHA1sumForFile(pathOf(file)));
        CHECK(sha1sumAccepts(folder.path(), ".big.bin.SHA1SUM"));
    }

    TEST(StandardToolAcceptsTheCompanion)
    {
        dvr::testing::TempFolder folder;
        struct Case {
            char const* name;
            char const* content;
        } const cases[] = {
            {"settings.conf", "set a=1\nset b=2\n"},
            {"with space.conf", "x"},
            {"äänet.conf", ""},
        };
        for (Case const& c : cases) {
            fs::path const file = folder.write(c.name, c.content);
            CHECK_CASE(c.name, dvr::writeSHA1sumFileForContent(pathOf(file), c.content));
            std::string const companion = std::string(".") + c.name + ".SHA1SUM";
            CHECK_CASE(c.name, sha1sumAccepts(folder.path(), companion));
            folder.write(c.name, std::string(c.content) + "tampered");
            CHECK_CASE(c.name, !sha1sumAccepts(folder.path(), companion));
            CHECK_CASE(c.name, !dvr::checkSHA1sumForFile(pathOf(file)));
        }
    }

    TEST(FailedWriteKeepsTheOldCompanion)
    {
        dvr::testing::TempFolder folder;
        fs::path const file = folder.write("settings.conf", "old settings");
        CHECK(dvr::writeSHA1sumFileForContent(pathOf(file), "old settings"));
        std::string const before = dvr::testing::TempFolder::read(folder.file(".settings.conf.SHA1SUM"));

        // A file-size limit below the line's length makes the write stop short, as a full disk would.
        bool written = false;
        {
            dvr::testing::FileSizeLimit const full(20);
            written = dvr::writeSHA1sumFileForContent(pathOf(file), "new settings");
        }

        CHECK(!written);
        CHECK_EQUAL(before, dvr::testing::TempFolder::read(folder.file(".settings.conf.SHA1SUM")));
        CHECK(dvr::checkSHA1sumForFile(pathOf(file)));
        std::vector<std::string> const expected = {".settings.conf.SHA1SUM", "settings.conf"};
        CHECK(namesIn(folder.path()) == expected);
    }

    TEST(StaleTwinIsReplaced)
    {
        dvr::testing::TempFolder folder;
        fs::path const file = folder.write("settings.conf", "abc");
        folder.write(".settings.conf.SHA1SUM.tmp", "left by an interrupted write");
        fs::create_symlink(folder.file("elsewhere"), folder.file(".x.SHA1SUM.tmp"));
        CHECK(dvr::writeSHA1sumFileForContent(pathOf(file), "abc"));
        CHECK(dvr::checkSHA1sumForFile(pathOf(file)));
        CHECK(!fs::exists(folder.file(".settings.conf.SHA1SUM.tmp")));

        // A link in the twin's place is removed, not followed.
        fs::path const x = folder.write("x", "abc");
        CHECK(dvr::writeSHA1sumFileForContent(pathOf(x), "abc"));
        CHECK(!fs::exists(folder.file("elsewhere")));
        CHECK(dvr::checkSHA1sumForFile(pathOf(x)));
    }

    TEST(CompanionKeepsTheModeItReplacesButNeverMoreThanItsFileGrants)
    {
        mode_t const savedMask = ::umask(022);
        struct Case {
            char const* name;
            int fileMode;      // -1: no file
            int companionMode; // -1: no companion yet
            int expected;
        } const cases[] = {
            {"first companion of an owner-only file", 0600, -1, 0600},
            {"first companion of a readable file", 0644, -1, 0644},
            {"first companion of an executable file", 0755, -1, 0644},
            {"first companion without the file", -1, -1, 0644},
            {"narrower companion kept", 0644, 0640, 0640},
            {"companion wider than an owner-only file", 0600, 0644, 0600},
            {"companion kept without the file", -1, 0604, 0604},
        };
        for (Case const& c : cases) {
            dvr::testing::TempFolder folder;
            fs::path const file = folder.file("settings.conf");
            fs::path const companion = folder.file(".settings.conf.SHA1SUM");
            if (c.fileMode >= 0) {
                folder.write("settings.conf", "abc");
                ::chmod(file.c_str(), static_cast<mode_t>(c.fileMode));
            }
            if (c.companionMode >= 0) {
                folder.write(".settings.conf.SHA1SUM", "old");
                ::chmod(companion.c_str(), static_cast<mode_t>(c.companionMode));
            }
            CHECK_CASE(c.name, dvr::writeSHA1sumFileForContent(pathOf(file), "abc"));
            struct stat status {};
            CHECK_CASE(c.name, ::stat(companion.c_str(), &status) == 0);
            CHECK_CASE_EQUAL(c.name, c.expected, static_cast<int>(status.st_mode & 07777));
        }
        ::umask(savedMask);
    }

    TEST(CompanionInPlaceCountsAlsoWhenTheFolderSyncFails)
    {
        dvr::testing::TempFolder folder;
        fs::path const file = folder.write("settings.conf", "abc");
        dvr::FolderSync const previous = dvr::setFolderSync([](std::string const&) { return false; });
        bool const written = dvr::writeSHA1sumFileForContent(pathOf(file), "abc");
        dvr::setFolderSync(previous);
        CHECK(written);
        CHECK(dvr::checkSHA1sumForFile(pathOf(file)));
        std::vector<std::string> const expected = {".settings.conf.SHA1SUM", "settings.conf"};
        CHECK(namesIn(folder.path()) == expected);
    }

    TEST(WriteFailsWithoutFolder)
    {
        dvr::testing::TempFolder folder;
        CHECK(!dvr::writeSHA1sumFileForContent(pathOf(folder.file("missing/settings.conf")), "abc"));
        CHECK(!fs::exists(folder.file("missing")));
    }
}
