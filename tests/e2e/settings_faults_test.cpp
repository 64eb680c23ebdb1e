// The daemon facing a hostile home: settings files it cannot read or must not trust, folders it
// cannot write, bad arguments and a damaged settings file without backup.
#include "daemon_process.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;
using dvr::e2e::DaemonProcess;
using dvr::e2e::startedLine;
namespace fs = std::filesystem;

namespace {

// One complete line with its newline, so that a file left untouched compares equal to this text
// byte for byte.
std::string const settingsLine = "set global global recordername string Kept\n";

// Replaces the whole content, so a test that adds to a file passes the old bytes along with the
// new ones. The stream is a temporary that closes at the end of its statement, which puts the
// bytes in the file before a daemon starts.
void writeFile(fs::path const& file, std::string const& bytes)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// Whether the file verifies against its checksum companion, checked by sha1sum in its folder.
bool verifies(fs::path const& file)
{
    // The companion of "dvr.conf" is ".dvr.conf.SHA1SUM" beside it. It names its file without a
    // folder, and sha1sum looks names up from the current folder, hence the cd. With --status the
    // result is the exit status alone.
    return dvr::e2e::runShell("cd '" + file.parent_path().string() + "' && sha1sum -c --status '." +
                              file.filename().string() + ".SHA1SUM'");
}

// What a case does to the home before the start, and what the start must answer.
struct HomeCase {
    char const* name;
    // Runs on a fresh, empty home before the daemon is built, so it also creates the folders it
    // needs.
    std::function<void(fs::path const& home)> prepare;
    // Looked for as a part of the daemon's output, so it may leave out the varying path of the
    // temporary home.
    char const* message;
    // Set for a row that needs a file of a user other than the daemon's. Only a test run as root
    // gives that, as the daemon then runs as a different user; otherwise the row is skipped.
    bool needsRoot = false;
};

} // namespace

SUITE(DaemonFaults)
{
    // Each row builds one kind of bad settings file, starts the daemon on it and expects three
    // things: exit status 255, the reason on the terminal, and a home without new files or changes
    // to the old one.
    TEST(SettingsFilesThatCannotBeReadOrTrustedStopTheStartAndStayAsTheyAre)
    {
        dvr::testing::TempFolder outside;
        // The daemon's user must get through this folder to the file in it. Otherwise the start
        // would stop for lack of access and not because of the owner.
        fs::permissions(outside.path(), fs::perms(0755));
        fs::path const foreign = outside.write("foreign.conf", settingsLine);
        // Readable by everyone and writable by its owner alone, so neither the "unreadable" nor
        // the "writable by others" reason can apply to this file.
        fs::permissions(foreign, fs::perms(0644));
        HomeCase const cases[] = {
            {"unreadable",
             [](fs::path const& home) {
                 writeFile(home / ".vorelt/dvr.conf", settingsLine);
                 fs::permissions(home / ".vorelt/dvr.conf", fs::perms(0));
             },
             "dvr.conf: cannot be opened: Permission denied"},
            {"writable by others",
             [](fs::path const& home) {
                 writeFile(home / ".vorelt/dvr.conf", settingsLine);
                 fs::permissions(home / ".vorelt/dvr.conf", fs::perms(0666));
             },
             "dvr.conf: can be written by others (mode 0666)"},
            {"another owner's",
             [&](fs::path const& home) {
                 fs::create_directories(home / ".vorelt");
                 // The link is what lies in the home; the file it leads to belongs to the user
                 // running the tests.
                 fs::create_symlink(foreign, home / ".vorelt/dvr.conf");
             },
             "dvr.conf: belongs to another user", true},
            {"a folder", [](fs::path const& home) { fs::create_directories(home / ".vorelt/dvr.conf"); },
             "dvr.conf: is a folder"},
            {"a FIFO",
             [](fs::path const& home) {
                 // Nothing ever writes to this FIFO, so a plain blocking open for reading would
                 // hang. The wait below has a limit, which turns such a hang into a failed check.
                 fs::create_directories(home / ".vorelt");
                 ::mkfifo((home / ".vorelt/dvr.conf").c_str(), 0600);
             },
             "dvr.conf: is a FIFO"},
            {"linked to /dev/zero",
             [](fs::path const& home) {
                 fs::create_directories(home / ".vorelt");
                 // Reading this device never reaches an end, so the kind of file has to be found
                 // out before its content is read.
                 fs::create_symlink("/dev/zero", home / ".vorelt/dvr.conf");
             },
             "dvr.conf: is a device"},
            {"larger than any settings file",
             [](fs::path const& home) {
                 writeFile(home / ".vorelt/dvr.conf", settingsLine);
                 // 65 << 20 is 68157440 bytes, 1 MiB above the limit of 67108864 in the message.
                 // Growing the file this way fills it with zeros without writing them one by one.
                 fs::resize_file(home / ".vorelt/dvr.conf", std::uintmax_t(65) << 20);
             },
             "dvr.conf: is larger than 67108864 bytes"},
            {"entity file a folder",
             [](fs::path const& home) { fs::create_directories(home / ".vorelt/entities.conf"); },
             "entities.conf: is a folder"},
        };
        for (HomeCase const& c : cases) {
            if (c.needsRoot && !DaemonProcess::runningAsRoot())
                continue;
            dvr::testing::TempFolder home;
            c.prepare(home.path());
            fs::path const settings = home.path() / ".vorelt/dvr.conf";
            // Taken without following links, so a link replaced by a regular file would show as a
            // changed type. In the entity file row there is no dvr.conf, and the checks below then
            // prove that none was created.
            fs::file_status const before = fs::symlink_status(settings);
            DaemonProcess daemon({"--disable-watchdog"}, DaemonProcess::Options::inHome(home.path()));
            REQUIRE CHECK(daemon.started());
            // No exit status can be -1, so a wait that ends without a status fails here too.
            CHECK_CASE_EQUAL(c.name, 255, daemon.wait(60s).value_or(-1));
            CHECK_CASE(c.name, daemon.output().find(std::string("Start-up stopped: ")) != std::string::npos);
            CHECK_CASE(c.name, daemon.output().find(c.message) != std::string::npos);
            // Nothing was written: no log, no companion, and the file as it was.
            CHECK_CASE(c.name, !fs::exists(daemon.logFile()));
            CHECK_CASE(c.name, !fs::exists(home.path() / ".vorelt/.dvr.conf.SHA1SUM"));
            CHECK_CASE(c.name, before.type() == fs::symlink_status(settings).type());
            CHECK_CASE(c.name, before.permissions() == fs::symlink_status(settings).permissions());
            // The content is compared only where that is possible: the file must be regular, small
            // and readable by its owner. Of the rows above, "writable by others" gets here; the
            // unreadable file has mode 0, the large one exceeds 4096 bytes, and the rest are
            // links, folders, a FIFO or missing.
            if (fs::is_regular_file(fs::symlink_status(settings)) && fs::file_size(settings) < 4096 &&
                (before.permissions() & fs::perms::owner_read) != fs::perms::none)
                CHECK_CASE_EQUAL(c.name, settingsLine, dvr::e2e::readFile(settings));
        }
    }

    TEST(AHomeOrFolderThatCannotBeWrittenStopsTheStart)
    {
        HomeCase const cases[] = {
            {"configuration folder read-only",
             [](fs::path const& home) {
                 fs::create_directories(home / ".vorelt");
                 // Mode 0500 lets the owner list and enter the folder but create nothing in it.
                 // Root would not be held back by this, so the row relies on the daemon running as
                 // an ordinary user.
                 fs::permissions(home / ".vorelt", fs::perms(0500));
             },
             "/.vorelt cannot be written: Permission denied"},
            {"product folder read-only",
             [](fs::path const& home) {
                 fs::create_directories(home / "Vorelt");
                 fs::permissions(home / "Vorelt", fs::perms(0500));
             },
             "/Vorelt cannot be written: Permission denied"},
            {"configuration folder a file", [](fs::path const& home) { writeFile(home / ".vorelt", ""); },
             "/.vorelt is not a folder"},
        };
        for (HomeCase const& c : cases) {
            dvr::testing::TempFolder home;
            c.prepare(home.path());
            DaemonProcess daemon({"--disable-watchdog"}, DaemonProcess::Options::inHome(home.path()));
            REQUIRE CHECK(daemon.started());
            CHECK_CASE_EQUAL(c.name, 255, daemon.wait(60s).value_or(-1));
            CHECK_CASE(c.name, daemon.output().find("Start-up stopped: the ") != std::string::npos);
            CHECK_CASE(c.name, daemon.output().find(c.message) != std::string::npos);
        }

        // A home that does not exist is not created.
        dvr::testing::TempFolder home;
        DaemonProcess::Options options = DaemonProcess::Options::inHome(home.path());
        // The temporary folder itself exists; only the home variable points to a child that was
        // never created.
        options.homeVariable = (home.path() / "missing").string();
        DaemonProcess daemon({"--disable-watchdog"}, options);
        REQUIRE CHECK(daemon.started());
        CHECK_EQUAL(255, daemon.wait(60s).value_or(-1));
        CHECK(daemon.output().find("the home folder " + *options.homeVariable + " does not exist") !=
              std::string::npos);
        CHECK(!fs::exists(home.path() / "missing"));
    }

    // A first run leaves a settings file with a matching companion. The test then spoils the
    // companion, removes the backups and runs the daemon again, which must still start and leave a
    // matching pair and a backup behind.
    TEST(ADamagedSettingsFileWithoutBackupIsWrittenAgainAtTheNextSave)
    {
        dvr::testing::TempFolder home;
        fs::path const folder = home.path() / ".vorelt";
        fs::path const settings = folder / "dvr.conf";
        {
            DaemonProcess daemon({"--disable-watchdog"}, DaemonProcess::Options::inHome(home.path()));
            REQUIRE CHECK(daemon.waitForFile(daemon.logFile(), startedLine, 120s));
            daemon.signal(SIGTERM);
            // A daemon that started and was ended by SIGTERM gives status 1, unlike the 255 of a
            // refused start.
            CHECK_EQUAL(1, daemon.wait(120s).value_or(-1));
        }
        REQUIRE CHECK(verifies(settings));
        // The companion no longer matches and every backup is gone.
        for (fs::directory_entry const& entry : fs::directory_iterator(folder))
            if (entry.path().filename().string().starts_with("dvr.") && entry.path().filename() != "dvr.conf")
                fs::remove(entry.path());
        // Forty hex digits are the length of a SHA-1 sum, so the line is well formed and fails by
        // its value, not by its shape.
        writeFile(folder / ".dvr.conf.SHA1SUM", std::string(40, '0') + " *dvr.conf\n");
        // The start is recognised by a line in the log. With the old log in place, the wait below
        // could find the line of the first run and return too early.
        fs::remove(home.path() / "Vorelt/vorelt.log");

        DaemonProcess daemon({"--disable-watchdog"}, DaemonProcess::Options::inHome(home.path()));
        REQUIRE CHECK(daemon.waitForFile(daemon.logFile(), startedLine, 120s));
        daemon.signal(SIGTERM);
        CHECK_EQUAL(1, daemon.wait(120s).value_or(-1));
        CHECK(verifies(settings));
        bool backedUp = false;
        // The prefix includes the dot, so "dvr-corruption-suspected.conf" cannot pass for a
        // backup, nor can the companions, whose names begin with a dot.
        for (fs::directory_entry const& entry : fs::directory_iterator(folder))
            if (entry.path().filename().string().starts_with("dvr.") && entry.path().filename() != "dvr.conf")
                backedUp = backedUp || verifies(entry.path());
        CHECK(backedUp);
    }

    TEST(AnEditByHandIsReportedAndKeptAsideOrTakenWithANewChecksum)
    {
        dvr::testing::TempFolder home;
        fs::path const folder = home.path() / ".vorelt";
        fs::path const settings = folder / "dvr.conf";
        std::string const edit = "set global global recordername string Edited by hand\n";
        // One full run from start to SIGTERM. It replaces the caller's text with the terminal
        // output and log of this run alone, so a message missing from it was not given this time.
        auto run = [&](std::string& output) {
            // Removing a file that does not exist is no error, so this also works on the first
            // run, when there is no log yet.
            fs::remove(home.path() / "Vorelt/vorelt.log");
            DaemonProcess daemon({"--disable-watchdog"}, DaemonProcess::Options::inHome(home.path()));
            REQUIRE CHECK(daemon.waitForFile(daemon.logFile(), startedLine, 120s));
            daemon.signal(SIGTERM);
            CHECK_EQUAL(1, daemon.wait(120s).value_or(-1));
            output = daemon.output() + dvr::e2e::readFile(daemon.logFile());
        };
        std::string output;
        run(output);
        REQUIRE CHECK(verifies(settings));

        // Edited without a new checksum: the start says so on the terminal and in the log, and keeps
        // the edited file aside, owner-only (it may hold a password typed in clear).
        writeFile(settings, dvr::e2e::readFile(settings) + edit);
        run(output);
        CHECK(output.find("does not match its checksum file") != std::string::npos);
        CHECK(output.find("dvr-corruption-suspected.conf") != std::string::npos);
        fs::path const kept = folder / "dvr-corruption-suspected.conf";
        CHECK(dvr::e2e::readFile(kept).find(edit) != std::string::npos);
        struct stat status {};
        // The mask 077 covers all rights of group and others: 0600 & 077 is 0, while 0640 & 077
        // leaves 040 and fails.
        CHECK(::stat(kept.c_str(), &status) == 0 && (status.st_mode & 077) == 0);
        // The edit must be gone from the live file, which shows that the daemon did not take it
        // over.
        CHECK(dvr::e2e::readFile(settings).find(edit) == std::string::npos);

        // The documented way: a new checksum file written with sha1sum makes the edit count.
        writeFile(settings, dvr::e2e::readFile(settings) + edit);
        // Must come after the edit is written, as the sum covers the new bytes. The cd puts the
        // bare name "dvr.conf" in the companion.
        REQUIRE CHECK(dvr::e2e::runShell("cd '" + folder.string() + "' && sha1sum dvr.conf > .dvr.conf.SHA1SUM"));
        run(output);
        CHECK(output.find("does not match its checksum file") == std::string::npos);
        CHECK(dvr::e2e::readFile(settings).find(edit) != std::string::npos);
    }

    TEST(BadArgumentsEndWithAnErrorAndStartNothing)
    {
        dvr::testing::TempFolder data;
        fs::permissions(data.path(), fs::perms(0700));
        fs::create_directory(data.file("closed"));
        // The folder exists but gives its owner no rights either, which sets this row apart from
        // the one with a missing folder.
        fs::permissions(data.file("closed"), fs::perms(0));
        fs::path const wrongKey = data.write("wrong.key", "\"00112233\"\n");
        // Opened to others only now, so that the daemon's user can reach the key file and is
        // refused for its content.
        fs::permissions(data.path(), fs::perms(0755));
        fs::permissions(wrongKey, fs::perms(0644));
        struct Case {
            char const* name;
            // The messages count these from 1: "Gate\xFF" is argument 2. In "\xC3(" the first byte
            // announces a two-byte character, and "(" cannot be its second byte.
            std::vector<std::string> args;
            // Differs by kind of argument: 1 for text that is not UTF-8 and for self-check data, 3
            // for the signing key, 255 for the capture root.
            int status;
            std::string message;
            // Whether the usage text must follow the error. It is recognised by
            // "--enable-watchdog", which no row passes or expects in its message.
            bool usage = false;
        } const cases[] = {
            {"an argument not UTF-8", {"--disable-watchdog", "Gate\xFF"}, 1, "Argument 2 is not valid UTF-8.", true},
            {"not UTF-8 with -D", {"-D", "--disable-watchdog", "\xC3("}, 1, "Argument 3 is not valid UTF-8.", true},
            {"self-check data missing",
             {"--utdata", data.file("missing").string(), "--tonly"},
             1,
             "The self-check data folder " + data.file("missing").string() + " cannot be used"},
            {"self-check data unreadable",
             {"--utdata", data.file("closed").string(), "--tonly"},
             1,
             "The self-check data folder " + data.file("closed").string() + " cannot be"},
            {"signing key file missing",
             {"--signresourceswith=" + data.file("missing.key").string()},
             3,
             "missing.key: no such file"},
            {"signing key file wrong",
             {"--signresourceswith=" + wrongKey.string()},
             3,
             "wrong.key: does not hold the resource signing key"},
            {"signing key file a folder", {"--signresourceswith=" + data.path().string()}, 3, ": is a folder"},
            {"relative capture root", {"--captureroot=capture"}, 255, "--captureroot must be an absolute folder path"},
            {"capture root climbing out",
             {"--captureroot=" + data.path().string() + "/../etc"},
             255,
             "--captureroot must be an absolute folder path"},
        };
        for (Case const& c : cases) {
            DaemonProcess daemon(c.args);
            REQUIRE CHECK(daemon.started());
            CHECK_CASE_EQUAL(c.name, c.status, daemon.wait(60s).value_or(-1));
            CHECK_CASE(c.name, daemon.output().find(c.message) != std::string::npos);
            // Checked both ways: the usage text must appear where it is expected and stay away
            // from the other errors.
            CHECK_CASE_EQUAL(c.name, c.usage, daemon.output().find("--enable-watchdog") != std::string::npos);
            // The arguments are refused before the daemon creates its configuration folder in the
            // home.
            CHECK_CASE(c.name, !fs::exists(daemon.home() / ".vorelt"));
        }
    }
}
