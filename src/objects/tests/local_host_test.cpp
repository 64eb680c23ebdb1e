// The installation's host number: drawn once and kept in the configuration folder, read back at every
// later start, different for each installation, and what tells the errors of two recorders apart.
#include "objects/local_host.h"

#include "objects/entity_manager.h"
#include "objects/error.h"
#include "objects/tests/recorder_fixture.h"
#include "testing/case_check.h"
#include "testing/log_capture.h"
#include "testing/temp_folder.h"
#include "text/ustring.h"

#include <UnitTest++/UnitTestPP.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace {

using dvr::UString;
using recorder_fixture::Login;
using recorder_fixture::Recorder;

// The path's bytes are taken as UTF-8.
UString pathOf(std::filesystem::path const& folder)
{
    return UString::fromUTF8(folder.string());
}

// The mask drops the file type and keeps the permission bits, so a regular file's 0100600 becomes
// 0600. A failed stat gives -1, which no real mode equals, so a missing file fails the comparison.
int modeOf(std::filesystem::path const& file)
{
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0)
        return -1;
    return static_cast<int>(status.st_mode & 07777);
}

// Two folders stand for two installations. Asking again for each folder, in turn, shows that the
// number belongs to the folder and not to the process.
TEST(EachInstallationDrawsItsNumberOnceAndKeepsIt)
{
    dvr::testing::TempFolder first;
    dvr::testing::TempFolder second;
    std::int32_t const one = dvr::LocalHost::installationNumber(pathOf(first.path()));
    std::int32_t const two = dvr::LocalHost::installationNumber(pathOf(second.path()));
    CHECK(one > 0);
    CHECK(two > 0);
    CHECK(one != two);

    std::filesystem::path const file = first.file("hostnumber");
    CHECK_EQUAL(std::to_string(one) + "\n", dvr::testing::TempFolder::read(file));
    CHECK_EQUAL(0600, modeOf(file));
    // No temporary file may be left beside the finished one.
    CHECK(!std::filesystem::exists(first.file("hostnumber.tmp")));
    // The next start finds the same number.
    CHECK_EQUAL(one, dvr::LocalHost::installationNumber(pathOf(first.path())));
    CHECK_EQUAL(two, dvr::LocalHost::installationNumber(pathOf(second.path())));
}

TEST(TheNumberFileIsReadAsTheAdministratorWroteItOrReplaced)
{
    // Zero can mark "replaced" because it is itself refused as a host number. A negative number is
    // kept when it stands in the file, although drawn ones are positive. The limit is that of 32
    // bits: 2147483647 is kept, 2147483648 is replaced. White space may surround the number, but
    // "12 34" is refused for what follows it.
    struct Case {
        char const* name;
        char const* text;
        std::int32_t kept; // 0: a new number replaces the text
    } const cases[] = {
        {"written by the recorder", "1234567\n", 1234567},
        {"negative, with white space around it", " \t-42 \r\n", -42},
        {"the largest number", "2147483647", 2147483647},
        {"zero", "0\n", 0},
        {"out of range", "2147483648\n", 0},
        {"not a number", "first\n", 0},
        {"a number and more", "12 34\n", 0},
        {"empty", "", 0},
    };
    for (Case const& c : cases) {
        dvr::testing::TempFolder folder;
        // A fresh folder and log for each case, so that a message from one cannot satisfy or spoil
        // the next.
        dvr::testing::LogCapture log;
        folder.write("hostnumber", c.text);
        std::int32_t const number = dvr::LocalHost::installationNumber(pathOf(folder.path()));
        if (c.kept != 0) {
            CHECK_CASE_EQUAL(c.name, c.kept, number);
            CHECK_CASE(c.name, log.messages().empty());
        } else {
            // A drawn number cannot be known beforehand, so its sign is checked and then that the
            // file now holds the same number, ready for the next start.
            CHECK_CASE(c.name, number > 0);
            CHECK_CASE_EQUAL(c.name, std::to_string(number) + "\n",
                             dvr::testing::TempFolder::read(folder.file("hostnumber")));
            CHECK_CASE(c.name, log.contains("holds no host number"));
        }
    }
}

TEST(WithoutAWritableFolderTheNumberServesThisRunOnly)
{
    dvr::testing::TempFolder folder;
    dvr::testing::LogCapture log;
    // Nothing creates this subfolder, so storing must fail. The caller still gets a usable number,
    // and the folder is not created on the way.
    std::int32_t const number = dvr::LocalHost::installationNumber(pathOf(folder.file("missing")));
    CHECK(number > 0);
    CHECK(log.contains("Failed to store the host number"));
    CHECK(!std::filesystem::exists(folder.file("missing")));
}

TEST(TwoRecordersInOneProcessRaiseErrorsUnderTheirOwnIds)
{
    dvr::testing::TempFolder first;
    dvr::testing::TempFolder second;
    Recorder one(dvr::LocalHost::installationNumber(pathOf(first.path())));
    Recorder two(dvr::LocalHost::installationNumber(pathOf(second.path())));
    Login const system(true);
    // Both recorders exist at once and raise the same id. The scope of each pass decides which
    // manager takes the error and which number goes into its path.
    for (Recorder* recorder : {&one, &two}) {
        Recorder::Scope const scope(*recorder);
        dvr::systemError("conf-corruption", "Configuration file possibly corrupted", "");
    }
    // An empty group gives an empty text, so a missing error fails the comparison and begin() is
    // not dereferenced.
    auto const pathIn = [](Recorder const& recorder) {
        auto const elements = recorder.manager->errors.getElements();
        return elements->empty() ? std::string() : elements->begin()->second->getPath().getPathText().getUTF8();
    };
    CHECK_EQUAL("errors/conf-corruption@" + one.hostText().getUTF8(), pathIn(one));
    CHECK_EQUAL("errors/conf-corruption@" + two.hostText().getUTF8(), pathIn(two));
    CHECK(pathIn(one) != pathIn(two));
}

TEST(SetUpMakesTheInstallationNumberThisRecordersHostId)
{
    dvr::testing::TempFolder folder;
    // setUp() changes a number shared by the whole process. It has to be read before that call and
    // put back at the end, or later tests would run with this folder's number.
    std::int32_t const saved = dvr::LocalHost::getNumber();
    dvr::LocalHost::setUp(pathOf(folder.path()));
    // setUp() has already stored a number in the folder, so this call reads it back and does not
    // draw another.
    CHECK_EQUAL(dvr::LocalHost::installationNumber(pathOf(folder.path())), dvr::LocalHost::getNumber());
    CHECK(dvrEntityId::getLocalHostId() != "0");
    dvr::LocalHost::setNumber(saved);
}

} // namespace
