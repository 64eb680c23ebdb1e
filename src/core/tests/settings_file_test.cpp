// Tests of the settings writer's tools, the safe replacement of files and the start-up reading and
// recovery of the settings file.
#include "core/settings_file.h"
#include "core/settings_file_reader.h"
#include "core/tests/services_fixture.h"
#include "settings_errors_fixture.h"
#include "testing/case_check.h"
#include "testing/log_capture.h"
#include "testing/temp_folder.h"
#include "text/checksum_file.h"
#include "text/file_reading.h"
#include "text/file_writing.h"
#include "tools/clock.h"
#include "tools/command.h"

#include <UnitTest++/UnitTest++.h>
#include <wx/string.h>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utime.h>

using dvr::UString;
namespace fs = std::filesystem;

namespace {

UString path(fs::path const& file)
{
    return UString::fromUTF8(file.string());
}

unsigned mode(fs::path const& file)
{
    struct stat status {};
    ::stat(file.c_str(), &status);
    return status.st_mode & 0777;
}

void setModified(fs::path const& file, std::time_t time)
{
    utimbuf const times{time, time};
    ::utime(file.c_str(), &times);
}

// The text of every line, one per line.
std::string linesText(SettingsFileLines const& lines)
{
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i)
        text += lines.text(i).getUTF8() + "\n";
    return text;
}

// Copies of the folder taken at each folder sync, that is right after each rename of a save: what a
// kill at the next step would leave behind. Modification times are copied too (the recovery orders by
// them).
struct RenameSnapshots {
    fs::path folder;
    std::vector<std::unique_ptr<dvr::testing::TempFolder>> copies;

    void take()
    {
        auto copy = std::make_unique<dvr::testing::TempFolder>();
        for (fs::directory_entry const& entry : fs::directory_iterator(folder)) {
            if (!entry.is_regular_file())
                continue;
            fs::path const target = copy->file(entry.path().filename().string());
            fs::copy_file(entry.path(), target);
            struct stat status {};
            ::stat(entry.path().c_str(), &status);
            timespec const times[2] = {status.st_atim, status.st_mtim};
            ::utimensat(AT_FDCWD, target.c_str(), times, 0);
        }
        copies.push_back(std::move(copy));
    }
};

RenameSnapshots* s_snapshots = nullptr;

bool snapshotAtSync(std::string const&)
{
    if (s_snapshots != nullptr)
        s_snapshots->take();
    return true;
}

std::string commandText(dvrCommand const& command)
{
    std::string text = command.command.getUTF8();
    for (std::uint32_t p = 0; p < command.params; ++p)
        text += "|" + command.param[p].getUTF8();
    return text;
}

} // namespace

SUITE(SettingsFile)
{
    TEST(MustBeCommentMakesEveryLineAComment)
    {
        struct Case {
            char const* text;
            bool unchanged;
            char const* out;
        } const cases[] = {
            {"#comment\n", true, "#comment\n"},
            {"# comment\n", true, "# comment\n"},
            {"#no-eol", false, "#no-eo\n"},
            {" ## comment\n", false, "### comment\n"},
            {"not comment", false, "#ot commen\n"},
            {"    indented", false, "#   indente\n"},
            {"#a\nb\n\n#c\n", false, "#a\n#\n\n#c\n"},
            {"#\xC3\xA4\xC3\xB6", false, "#\xC3\xA4\n"},
            {"", false, ""},
        };
        for (Case const& test : cases) {
            UString out = UString::fromUTF8("stale");
            bool const unchanged = mustBeComment(out, UString::fromUTF8(test.text));
            CHECK_CASE_EQUAL(test.text, test.unchanged, unchanged);
            CHECK_CASE_EQUAL(test.text, std::string(test.out), out.getUTF8());
        }
    }

    TEST(BackupNamesChangeOnlyTheFileName)
    {
        struct Case {
            char const* file;
            std::time_t time;
            char const* backup;
        } const cases[] = {
            {"/home/u/.vorelt/dvr.conf", 1341909605, "/home/u/.vorelt/dvr.09.conf"}, // day 191
            {"/home/u/.vorelt/dvr.conf", 1338714812, "/home/u/.vorelt/dvr.00.conf"}, // day 154
            {"/etc/x.conf.d/dvr.conf", 1341909605, "/etc/x.conf.d/dvr.09.conf"},
            {"/a/entities.conf", 1356912000, "/a/entities.01.conf"}, // 31 Dec 2012, day 365
            {"/a/entities.conf", 1356825600, "/a/entities.00.conf"}, // 30 Dec 2012, day 364
            {"dvr.conf", 1357012800, "dvr.00.conf"},                 // 1 Jan 2013, day 0
            {"/a.conf/plain", 1341909605, "/a.conf/plain.09"},
        };
        for (Case const& test : cases)
            CHECK_CASE_EQUAL(test.file, std::string(test.backup),
                             generateBackupName(wxString::FromUTF8(test.file), test.time).utf8_string());
    }

    TEST(ImportedLinesKeepTheirEndingsAndCannotCarryASecondCommand)
    {
        std::string text = "adduser a\r\n"
                           "set user a name string A\rquit\n"
                           "quit\radduser hidden\n"
                           "set global global recordingspaceid0 string a\n"
                           " adduser b\n"
                           "addgroup g\r\n"
                           "set user a note string x";
        text += '\0';
        text += "y\r\n"
                "adduser c";
        UString const import = UString::fromUTF8(text);
        CHECK_EQUAL("adduser a\r\nset user a name string Aquit\nset user a note string xy\r\nadduser c\n",
                    selectImportedLines(UString::fromUTF8("^(adduser|set user )"), import).getUTF8());
        CHECK_EQUAL("set global global recordingspaceid0 string a\n",
                    selectImportedLines(UString::fromUTF8("^(set global global recordingspace)"), import).getUTF8());
        CHECK_EQUAL("addgroup g\r\n",
                    selectImportedLines(UString::fromUTF8("^(addgroup|set group )"), import).getUTF8());
        CHECK_EQUAL("", selectImportedLines(UString::fromUTF8("^(("), import).getUTF8());
    }

    TEST(WritingStoresTheTextWithCompanionAndBackup)
    {
        dvr::testing::TempFolder folder;
        dvr::testing::ProcessErrors errors;
        dvr::FixedClock clock(dvrTime(1341909605));
        fs::path const file = folder.file("dvr.conf");
        fs::path const backup = folder.file("dvr.09.conf");
        std::string const id = "settingsfilefail-" + file.string();

        CHECK(dvr::writeSettingsFile(path(file), UString::fromUTF8("set a\n"), true));
        CHECK_EQUAL("\xEF\xBB\xBFset a\n", dvr::testing::TempFolder::read(file));
        CHECK(dvr::checkSHA1sumForFile(path(file)));
        CHECK_EQUAL("\xEF\xBB\xBFset a\n", dvr::testing::TempFolder::read(backup));
        CHECK(dvr::checkSHA1sumForFile(path(backup)));
        CHECK(!fs::exists(folder.file("dvr.conf.tmp")));
        CHECK_EQUAL(0600u, mode(file));
        CHECK_EQUAL(0600u, mode(backup));
        CHECK_EQUAL("", errors.state(id));

        // The same text again: nothing is written, not even the backup.
        fs::remove(backup);
        CHECK(!dvr::writeSettingsFile(path(file), UString::fromUTF8("set a\n"), true));
        CHECK(!fs::exists(backup));

        // An existing file with wider rights is replaced by an owner-only one.
        fs::permissions(file, fs::perms(0644));
        CHECK(dvr::writeSettingsFile(path(file), UString::fromUTF8("set b\n"), false));
        CHECK_EQUAL("\xEF\xBB\xBFset b\n", dvr::testing::TempFolder::read(file));
        CHECK_EQUAL(0600u, mode(file));
        CHECK(dvr::checkSHA1sumForFile(path(file)));
        CHECK(!fs::exists(backup));
    }

    TEST(FailedWritesAreReportedAndLeaveNoPartialFile)
    {
        core_fixture::CoreServicesInstalled const services;
        dvr::testing::TempFolder folder;
        dvr::testing::ProcessErrors errors;
        dvr::testing::LogCapture log;

        // No folder: the temporary file cannot be opened.
        fs::path const missing = folder.file("gone") / "dvr.conf";
        CHECK(!dvr::writeSettingsFile(path(missing), UString::fromUTF8("set a\n"), false));
        CHECK_EQUAL("raised: Failed to open temporary settings file!",
                    errors.state("settingsfilefail-" + missing.string()));
        CHECK(log.contains("Failed to open tempFileName"));

        // A folder in the file's place: the rename fails and the temporary file goes.
        fs::path const blocked = folder.file("blocked.conf");
        fs::create_directory(blocked);
        CHECK(!dvr::writeSettingsFile(path(blocked), UString::fromUTF8("set a\n"), false));
        CHECK_EQUAL("raised: Failed to rename settings file!", errors.state("settingsfilefail-" + blocked.string()));
        CHECK(!fs::exists(folder.file("blocked.conf.tmp")));

        // The next good write resolves the error; a stale temporary file is no obstacle.
        fs::remove(blocked);
        folder.write("blocked.conf.tmp", "partial");
        CHECK(dvr::writeSettingsFile(path(blocked), UString::fromUTF8("set a\n"), false));
        CHECK_EQUAL("resolved: Failed to rename settings file!", errors.state("settingsfilefail-" + blocked.string()));
        CHECK(!fs::exists(folder.file("blocked.conf.tmp")));

        // A backup slot that cannot be written: the save counts, the backup error is raised.
        dvr::FixedClock clock(dvrTime(1341909605));
        fs::create_directory(folder.file("dvr.09.conf"));
        CHECK(dvr::writeSettingsFile(path(folder.file("dvr.conf")), UString::fromUTF8("set c\n"), true));
        CHECK_EQUAL("raised: Failed to create a backup of settings file!",
                    errors.state("settingsfilebackupfail-" + folder.file("dvr.conf").string()));
    }

    TEST(AFailedFolderSyncKeepsTheNewFileWithItsCompanionAndIsReported)
    {
        core_fixture::CoreServicesInstalled const services;
        dvr::testing::TempFolder folder;
        dvr::testing::ProcessErrors errors;
        dvr::testing::LogCapture log;
        dvr::FixedClock clock(dvrTime(1341909605));
        fs::path const file = folder.file("dvr.conf");
        std::string const id = "settingsfilefail-" + file.string();
        CHECK(dvr::writeSettingsFile(path(file), UString::fromUTF8("set old\n"), true));

        dvr::FolderSync const previous = dvr::setFolderSync([](std::string const&) {
            errno = EIO;
            return false;
        });
        bool const written = dvr::writeSettingsFile(path(file), UString::fromUTF8("set new\n"), true);
        dvr::setFolderSync(previous);
        CHECK(written);
        CHECK_EQUAL("\xEF\xBB\xBFset new\n", dvr::testing::TempFolder::read(file));
        CHECK(dvr::checkSHA1sumForFile(path(file)));
        CHECK(dvr::checkSHA1sumForFile(path(folder.file("dvr.09.conf"))));
        CHECK_EQUAL("raised: Failed to sync the settings folder to the disk!", errors.state(id));
        CHECK(log.contains("Failed to sync the folder of"));

        // The next start reads the new file as it is, without going back to a backup.
        SettingsFileLines commands;
        SettingsFileCheck check = SettingsFileCheck::NoBackup;
        readSettingsFile(path(folder.path()), commands, &check);
        CHECK(check == SettingsFileCheck::Intact);
        CHECK_EQUAL("set|new", commands.empty() ? std::string() : commandText(commands.command(0)));

        // A durable save resolves the error.
        CHECK(dvr::writeSettingsFile(path(file), UString::fromUTF8("set newer\n"), false));
        CHECK_EQUAL("resolved: Failed to sync the settings folder to the disk!", errors.state(id));
    }

    TEST(TheSettingsFileCompanionIsOwnerOnly)
    {
        dvr::testing::TempFolder folder;
        dvr::testing::ProcessErrors errors;
        mode_t const savedMask = ::umask(022);
        fs::path const file = folder.file("dvr.conf");
        fs::path const companion = folder.file(".dvr.conf.SHA1SUM");
        CHECK(dvr::writeSettingsFile(path(file), UString::fromUTF8("set a\n"), false));
        CHECK_EQUAL(0600u, mode(companion));
        // A companion left readable by others (by an older version) is narrowed at the next save.
        fs::permissions(companion, fs::perms(0644));
        CHECK(dvr::writeSettingsFile(path(file), UString::fromUTF8("set b\n"), false));
        CHECK_EQUAL(0600u, mode(companion));
        ::umask(savedMask);
    }

    TEST(WritersOfTheSameFileNameTakeTurns)
    {
        std::atomic<bool> secondHolds = false;
        std::thread second;
        {
            SettingsLocker const first(wxString("/one/x.conf"));
            second = std::thread([&] {
                SettingsLocker const other(wxString("/two/./x.conf"));
                secondHolds = true;
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            CHECK(!secondHolds.load());
            SettingsLocker const unrelated(wxString("/one/y.conf"));
            CHECK_EQUAL(2u, SettingsLocker::entryCount());
        }
        second.join();
        CHECK(secondHolds.load());
        CHECK_EQUAL(0u, SettingsLocker::entryCount());
    }

    TEST(EveryLineFormParsesToTheSameCommands)
    {
        std::string const expected = "adddevice|simulated|d1,set|device|d1|name|string|Hall A";
        struct Case {
            char const* name;
            std::string bytes;
        } const cases[] = {
            {"written form", "\xEF\xBB\xBF# head\n\nadddevice simulated d1\nset device d1 name string Hall A\n"},
            {"CR LF, no mark", "# head\r\nadddevice simulated d1\r\n\r\nset device d1 name string Hall A\r\n"},
            {"CR only", "adddevice simulated d1\rset device d1 name string Hall A"},
            {"mark before a command", "\xEF\xBB\xBF"
                                      "adddevice simulated d1\n#x\nset device d1 name string Hall A"},
        };
        for (Case const& test : cases) {
            SettingsFileLines commands;
            parseSettingsFile(test.bytes, commands);
            std::string got;
            std::string texts;
            for (std::size_t i = 0; i < commands.size(); ++i) {
                got += (got.empty() ? "" : ",") + commandText(commands.command(i));
                texts += (texts.empty() ? "" : "|") + commands.text(i).getUTF8();
            }
            CHECK_CASE_EQUAL(test.name, expected, got);
            // Each line's text is kept as read, without its ending or the byte-order mark.
            CHECK_CASE_EQUAL(test.name, "adddevice simulated d1|set device d1 name string Hall A", texts);
        }

        SettingsFileLines commands;
        parseSettingsFile(" #not a comment\n", commands);
        CHECK_EQUAL(1u, commands.size());
    }

    TEST(ReadingRecoversTheNewestIntactBackup)
    {
        dvr::testing::TempFolder folder;
        UString const dir = path(folder.path());
        fs::path const file = folder.file("dvr.conf");
        auto const writeChecked = [&](char const* name, std::string const& bytes) {
            folder.write(name, bytes);
            dvr::writeSHA1sumFileForContent(path(folder.file(name)), bytes);
        };

        // Intact, and without companion: read as they are.
        writeChecked("dvr.conf", "adduser good\n");
        SettingsFileLines commands;
        SettingsFileCheck check = SettingsFileCheck::NoBackup;
        readSettingsFile(dir, commands, &check);
        CHECK(check == SettingsFileCheck::Intact);
        CHECK_EQUAL(1u, commands.size());
        fs::remove(folder.file(".dvr.conf.SHA1SUM"));
        folder.write("dvr.conf", "adduser changed\n");
        commands.clear();
        readSettingsFile(dir, commands, &check);
        CHECK(check == SettingsFileCheck::Intact);
        CHECK_EQUAL("adduser|changed", commandText(commands.command(0)));

        // Damaged with two intact backups and one damaged newer one: the newer intact one wins.
        writeChecked("dvr.conf", "adduser current\n");
        folder.write("dvr.conf", "adduser torn");
        writeChecked("dvr.03.conf", "adduser older\n");
        writeChecked("dvr.04.conf", "adduser newer\n");
        writeChecked("dvr.05.conf", "adduser newest\n");
        folder.write("dvr.05.conf", "adduser broken\n");
        setModified(folder.file("dvr.03.conf"), 1000000000);
        setModified(folder.file("dvr.04.conf"), 1000000100);
        setModified(folder.file("dvr.05.conf"), 1000000200);
        commands.clear();
        readSettingsFile(dir, commands, &check);
        CHECK(check == SettingsFileCheck::ReplacedByBackup);
        CHECK_EQUAL("adduser|newer", commandText(commands.command(0)));
        CHECK_EQUAL("adduser torn", dvr::testing::TempFolder::read(folder.file("dvr-corruption-suspected.conf")));
        CHECK(dvr::checkSHA1sumForFile(path(file)));
        CHECK_EQUAL(0600u, mode(file));

        // Damaged without any intact backup: replayed as it is.
        for (char const* name : {"dvr.03.conf", "dvr.04.conf", "dvr.05.conf"})
            fs::remove(folder.file(name));
        folder.write("dvr.conf", "adduser torn again");
        commands.clear();
        readSettingsFile(dir, commands, &check);
        CHECK(check == SettingsFileCheck::NoBackup);
        CHECK_EQUAL("adduser|torn|again", commandText(commands.command(0)));
    }

    TEST(ADamagedFileIsWrittenAgainWithCompanionAndBackupEvenWithTheSameText)
    {
        dvr::testing::TempFolder folder;
        dvr::testing::ProcessErrors errors;
        dvr::FixedClock clock(dvrTime(1341909605));
        fs::path const file = folder.file("dvr.conf");
        UString const text = UString::fromUTF8("set a\n");
        CHECK(dvr::writeSettingsFile(path(file), text, false));

        // A companion that no longer matches and no backup: the start replays the file as it is.
        folder.write(".dvr.conf.SHA1SUM", std::string(40, '0') + " *dvr.conf\n");
        SettingsFileLines lines;
        SettingsFileCheck check = SettingsFileCheck::Intact;
        readSettingsFile(path(folder.path()), lines, &check);
        CHECK(check == SettingsFileCheck::NoBackup);

        // The next save of the same text mends the companion and makes the day's backup.
        CHECK(dvr::writeSettingsFile(path(file), text, true));
        CHECK(dvr::checkSHA1sumForFile(path(file)));
        CHECK(dvr::checkSHA1sumForFile(path(folder.file("dvr.09.conf"))));

        // A file without companion gets one; once intact, the same text is not written again.
        fs::remove(folder.file(".dvr.conf.SHA1SUM"));
        CHECK(dvr::writeSettingsFile(path(file), text, false));
        CHECK(dvr::checkSHA1sumForFile(path(file)));
        CHECK(!dvr::writeSettingsFile(path(file), text, true));
    }

    TEST(AKillAtAnyRenameOfASaveNeverSendsTheRecoveryBackPastACleanSave)
    {
        dvr::testing::TempFolder folder;
        dvr::testing::ProcessErrors errors;
        dvr::FixedClock clock(dvrTime(1341909605)); // today's backup is dvr.09.conf
        auto const writeChecked = [&](char const* name, std::string const& bytes) {
            folder.write(name, bytes);
            dvr::writeSHA1sumFileForContent(path(folder.file(name)), bytes);
        };
        // Yesterday's backup holds an old change. The last save wrote "A" cleanly, but was killed
        // between today's backup and its companion: that backup holds "A" beside a stale companion.
        writeChecked("dvr.08.conf", "set old\n");
        setModified(folder.file("dvr.08.conf"), 1000000000);
        writeChecked("dvr.09.conf", "set ancient\n");
        folder.write("dvr.09.conf", "\xEF\xBB\xBFset A\n");
        writeChecked("dvr.conf", "\xEF\xBB\xBFset A\n");

        RenameSnapshots snapshots;
        snapshots.folder = folder.path();
        snapshots.take();
        s_snapshots = &snapshots;
        dvr::FolderSync const previous = dvr::setFolderSync(&snapshotAtSync);
        bool const written = dvr::writeSettingsFile(path(folder.file("dvr.conf")), UString::fromUTF8("set B\n"), true);
        dvr::setFolderSync(previous);
        s_snapshots = nullptr;
        CHECK(written);
        // Before the save, after each of its four renames, and after the save.
        CHECK_EQUAL(5u, snapshots.copies.size());
        for (std::size_t step = 0; step < snapshots.copies.size(); ++step) {
            SettingsFileLines lines;
            readSettingsFile(path(snapshots.copies[step]->path()), lines);
            std::string const replayed = linesText(lines);
            CHECK_CASE(std::to_string(step) + ": " + replayed, replayed == "set A\n" || replayed == "set B\n");
        }
    }

    TEST(AKillAtAnyRenameOfASaveWithoutBackupNeverSendsTheRecoveryBack)
    {
        dvr::testing::TempFolder folder;
        dvr::testing::ProcessErrors errors;
        dvr::FixedClock clock(dvrTime(1341909605));
        auto const writeChecked = [&](char const* name, std::string const& bytes) {
            folder.write(name, bytes);
            dvr::writeSHA1sumFileForContent(path(folder.file(name)), bytes);
        };
        // An older day's backup is intact; the file holds "A", saved cleanly. The save of "B" makes no
        // backup, so nothing but the file itself can hold "B" while it is replaced.
        writeChecked("dvr.08.conf", "set old\n");
        setModified(folder.file("dvr.08.conf"), 1000000000);
        writeChecked("dvr.conf", "\xEF\xBB\xBFset A\n");

        RenameSnapshots snapshots;
        snapshots.folder = folder.path();
        snapshots.take();
        s_snapshots = &snapshots;
        dvr::FolderSync const previous = dvr::setFolderSync(&snapshotAtSync);
        bool const written = dvr::writeSettingsFile(path(folder.file("dvr.conf")), UString::fromUTF8("set B\n"), false);
        dvr::setFolderSync(previous);
        s_snapshots = nullptr;
        CHECK(written);
        auto const companionOf = [&](char const* name) {
            return fs::path(dvr::SHA1sumFileName(wxString(folder.file(name).string())).ToStdString());
        };
        CHECK(!fs::exists(companionOf("dvr.conf").string() + ".next"));
        for (std::size_t step = 0; step < snapshots.copies.size(); ++step) {
            SettingsFileLines lines;
            readSettingsFile(path(snapshots.copies[step]->path()), lines);
            std::string const replayed = linesText(lines);
            CHECK_CASE(std::to_string(step) + ": " + replayed, replayed == "set A\n" || replayed == "set B\n");
        }

        // A file that verifies only through the pending companion is written again with its companion,
        // even when its text is unchanged.
        fs::path const companion = companionOf("dvr.conf");
        fs::rename(companion, fs::path(companion.string() + ".next"));
        writeChecked("dvr.09.conf", "set unrelated\n");
        fs::copy_file(companionOf("dvr.09.conf"), companion);
        CHECK(dvr::checkSHA1sumForFile(path(folder.file("dvr.conf"))));
        CHECK(!dvr::checkSHA1sumForFile(path(folder.file("dvr.conf")), dvr::PendingCompanion::Ignored));
        CHECK(dvr::writeSettingsFile(path(folder.file("dvr.conf")), UString::fromUTF8("set B\n"), false));
        CHECK(dvr::checkSHA1sumForFile(path(folder.file("dvr.conf")), dvr::PendingCompanion::Ignored));
    }

    TEST(ASettingsFileThatCannotBeReadOrTrustedIsNeitherRecoveredNorReplayed)
    {
        // Root reads what others cannot; only root can give a file away.
        enum class Runs { Always, NotAsRoot, AsRootOnly };
        Runs const skipped = ::geteuid() == 0 ? Runs::NotAsRoot : Runs::AsRootOnly;
        struct Case {
            char const* name;
            std::function<void(dvr::testing::TempFolder const&)> make;
            char const* reason;
            Runs runs = Runs::Always;
        } const cases[] = {
            {"folder", [](auto const& f) { fs::create_directory(f.file("dvr.conf")); }, "dvr.conf: is a folder"},
            {"FIFO", [](auto const& f) { ::mkfifo(f.file("dvr.conf").c_str(), 0600); }, "dvr.conf: is a FIFO"},
            {"writable by all",
             [](auto const& f) { fs::permissions(f.write("dvr.conf", "adduser x\n"), fs::perms(0666)); },
             "dvr.conf: can be written by others (mode 0666)"},
            {"writable by the group",
             [](auto const& f) { fs::permissions(f.write("dvr.conf", "adduser x\n"), fs::perms(0620)); },
             "dvr.conf: can be written by others (mode 0620)"},
            {"larger than the bound",
             [](auto const& f) { fs::resize_file(f.write("dvr.conf", "adduser x\n"), dvr::wholeFileLimit + 1); },
             "dvr.conf: is larger than 67108864 bytes"},
            {"unreadable", [](auto const& f) { fs::permissions(f.write("dvr.conf", "adduser x\n"), fs::perms(0)); },
             "dvr.conf: cannot be opened: Permission denied", Runs::NotAsRoot},
            {"another owner",
             [](auto const& f) { CHECK_EQUAL(0, ::chown(f.write("dvr.conf", "adduser x\n").c_str(), 65534, 65534)); },
             "dvr.conf: belongs to another user (user id 65534)", Runs::AsRootOnly},
        };
        for (Case const& c : cases) {
            if (c.runs == skipped)
                continue;
            dvr::testing::TempFolder folder;
            // Its companion does not match and an intact backup waits: still nothing is restored.
            folder.write(".dvr.conf.SHA1SUM", std::string(40, '0') + " *dvr.conf\n");
            folder.write("dvr.03.conf", "adduser backup\n");
            c.make(folder);
            SettingsFileLines lines;
            std::optional<UString> const refusal = readSettingsFile(path(folder.path()), lines);
            CHECK_CASE(c.name, refusal && refusal->getUTF8().find(c.reason) != std::string::npos);
            CHECK_CASE(c.name, lines.empty());
            CHECK_CASE(c.name, !fs::exists(folder.file("dvr-corruption-suspected.conf")));
            CHECK_CASE(c.name, std::string(40, '0') + " *dvr.conf\n" ==
                                   dvr::testing::TempFolder::read(folder.file(".dvr.conf.SHA1SUM")));
            std::optional<UString> const again = settingsFileRefusal(path(folder.file("dvr.conf")));
            CHECK_CASE(c.name, again && refusal && *again == *refusal);
        }
    }

    TEST(TheRecoveryPassesOverBackupsThatAreNotFilesItCanTrust)
    {
        dvr::testing::TempFolder folder;
        folder.write("dvr.conf", "adduser torn");
        folder.write(".dvr.conf.SHA1SUM", std::string(40, '0') + " *dvr.conf\n");
        folder.write("dvr.03.conf", "adduser good\n");
        setModified(folder.file("dvr.03.conf"), 1000000000);
        // Newer, but a FIFO (which must not stall the start), a folder, and a file others may write.
        ::mkfifo(folder.file("dvr.04.conf").c_str(), 0600);
        fs::create_directory(folder.file("dvr.05.conf"));
        fs::permissions(folder.write("dvr.06.conf", "adduser planted\n"), fs::perms(0666));
        SettingsFileLines lines;
        SettingsFileCheck check = SettingsFileCheck::Intact;
        CHECK(!readSettingsFile(path(folder.path()), lines, &check));
        CHECK(check == SettingsFileCheck::ReplacedByBackup);
        CHECK_EQUAL("adduser good\n", linesText(lines));
    }

    TEST(ReadingCompletesAnInterruptedReplacement)
    {
        dvr::testing::TempFolder folder;
        folder.write("dvr.conf.tmp", "\xEF\xBB\xBF"
                                     "adduser fromtemp\n");
        SettingsFileLines commands;
        readSettingsFile(path(folder.path()), commands);
        CHECK(fs::exists(folder.file("dvr.conf")));
        CHECK(!fs::exists(folder.file("dvr.conf.tmp")));
        CHECK_EQUAL(1u, commands.size());

        dvr::testing::TempFolder empty;
        commands.clear();
        readSettingsFile(path(empty.path()), commands);
        CHECK(commands.empty());
    }
}
