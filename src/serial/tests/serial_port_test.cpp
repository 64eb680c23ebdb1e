// Tests of serial ports over a pseudo terminal: opening with the speed and parity of the global
// settings in raw mode, whole and bounded writes, the terminal check, the lock files and the
// background write with its line endings.
#include "serial/serial_port.h"
#include "serial/serial_port_task.h"
#include "serial/serial_port_unix.h"

#include "objects/setting_set.h"
#include "objects/tests/core_services_fake.h"
#include "serial/serial_settings.h"
#include "serial/tests/pseudo_terminal.h"
#include "testing/case_check.h"
#include "testing/log_capture.h"
#include "testing/temp_folder.h"

#include <UnitTest++/UnitTestPP.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

using dvr::testing::PseudoTerminal;

// Reads what the port has within the time, without blocking in recvData.
std::string readPort(dvr::SerialPort& port, std::size_t expected)
{
    std::string received;
    // Gives up after 200 empty reads of 10 ms each, about two seconds, and returns what it has.
    // Both 0 and -1 count as "nothing yet", because this port reports -1 when no byte is waiting.
    for (int attempt = 0; attempt < 200 && received.size() < expected; ++attempt) {
        unsigned char buffer[64];
        int const count = port.recvData(buffer, sizeof buffer);
        if (count > 0)
            received.append(reinterpret_cast<char const*>(buffer), static_cast<std::size_t>(count));
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return received;
}

// The serial ports' services: the given settings.
class SettingsOnly final : public dvr::SerialSettings {
public:
    // Keeps only a reference, so the settings must outlive this object.
    explicit SettingsOnly(dvrSettingSet const& settings) : m_settings(settings) {}
    dvrSettingSet const* globalSettings() override { return &m_settings; }

private:
    dvrSettingSet const& m_settings;
    // Declared after m_settings, so the reference is set before the service is installed and the
    // service is withdrawn before the reference goes.
    dvr::ScopedService<dvr::SerialSettings> const m_installed{this};
};

// Global settings, empty unless a test adds to them, installed as the ports' settings while it lives
// (in a program without a core).
struct GlobalSettings {
    // The order of the members matters: services refers to settings and must be built after it and
    // destroyed before it.
    objects_fixture::WithoutCore withoutCore;
    dvrSettingSet settings;
    SettingsOnly services{settings};
};

// The terminal mode of the line at the path as another opener of the line sees it.
bool lineMode(std::string const& path, termios* mode)
{
    // Speed and mode belong to the line, not to one descriptor, so a second open sees what the
    // port has set. O_NONBLOCK keeps this open from waiting for a carrier.
    int const fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    bool const read = fd >= 0 && ::tcgetattr(fd, mode) == 0;
    if (fd >= 0)
        ::close(fd);
    return read;
}

// The speed in bits per second of the line at the path; -1 when it cannot be read or is none of the
// speeds the tests set.
int lineSpeed(std::string const& path)
{
    termios mode{};
    if (!lineMode(path, &mode))
        return -1;
    // termios speeds are constants that need not equal the bits per second, so they are compared
    // with the table instead of being returned.
    speed_t const speed = ::cfgetospeed(&mode);
    struct Known {
        int bits;
        speed_t constant;
    };
    for (Known const known : {Known{9600, B9600}, {19200, B19200}, {57600, B57600}, {115200, B115200}})
        if (speed == known.constant)
            return known.bits;
    return -1;
}

int sendLocal(dvr::SerialPort& port, std::string const& bytes)
{
    return port.sendData(reinterpret_cast<unsigned char const*>(bytes.data()), static_cast<unsigned>(bytes.size()));
}

} // namespace

SUITE(SerialPort)
{
    // A pseudo terminal keeps the speed and the raw mode a port sets but always reports 8 bits without
    // parity, so parity does not show here.
    TEST(APortTakesItsSpeedFromTheGlobalSettingsAndRefusesOneOutsideTheTableOnce)
    {
        // An unusable speed does not stop the port from opening: 14400 and 12345 leave it at the
        // default of 9600 and log a single warning. A port without a setting uses 9600 too, but
        // silently.
        struct Case {
            char const* name;
            int speed; // the setting named after the port; -1: none
            int expected;
            int warnings;
        } const cases[] = {
            {"no setting", -1, 9600, 0},   {"19200", 19200, 19200, 0}, {"57600", 57600, 57600, 0},
            {"115200", 115200, 115200, 0}, {"14400", 14400, 9600, 1},  {"not a speed", 12345, 9600, 1},
        };
        for (Case const& c : cases) {
            // The slave end stays open, so the line and its mode do not depend on the port's
            // descriptor alone.
            PseudoTerminal terminal(true);
            GlobalSettings global;
            if (c.speed >= 0) {
                // The setting is found by the port's own text, so its name is the path of the
                // terminal.
                global.settings.add(terminal.path(), dvr::US("Speed"), dvr::UString(), {DVR_NUMBER, DVR_VALUE_INT});
                global.settings.setIn(terminal.path(), c.speed);
            }
            // Must exist before create, which is where the warning is logged.
            dvr::testing::LogCapture log;
            dvr::SerialPort* const port = dvr::SerialPort::create(terminal.path());
            REQUIRE CHECK_CASE(c.name, port != nullptr);
            CHECK_CASE_EQUAL(c.name, c.expected, lineSpeed(terminal.pathText()));
            int warnings = 0;
            for (auto const& message : log.messages())
                warnings += message.text.find("Unknown serial port speed") != std::string::npos ? 1 : 0;
            CHECK_CASE_EQUAL(c.name, c.warnings, warnings);
        }
    }

    // In termios a speed of 0 (B0) means hanging up, so a setting of 0 must give no port at all
    // instead of falling back to 9600 as an unknown speed does.
    TEST(TheDisabledSpeedOpensNothingInsteadOfHangingTheLineUp)
    {
        PseudoTerminal terminal(true);
        GlobalSettings global;
        global.settings.add(terminal.path(), dvr::US("Speed"), dvr::UString(), {DVR_NUMBER, DVR_VALUE_INT});
        global.settings.setIn(terminal.path(), 0);
        CHECK(dvr::SerialPort::create(terminal.path()) == nullptr);
        CHECK(lineSpeed(terminal.pathText()) != 0);
    }

    TEST_FIXTURE(GlobalSettings, TheLineRunsRawAndIsSharedByEveryUserOfItsText)
    {
        PseudoTerminal terminal(true);
        dvr::SerialPort* const port = dvr::SerialPort::create(terminal.path());
        REQUIRE CHECK(port != nullptr);
        // The second create gives the same object, so two users of one text write through one port
        // instead of opening the device twice.
        CHECK(port == dvr::SerialPort::create(terminal.path()));
        termios mode{};
        REQUIRE CHECK(lineMode(terminal.pathText(), &mode));
        // Each of these flags would alter or hold back binary frames: ICANON waits for a line end,
        // ECHO sends input back, and ISIG turns certain bytes into signals.
        CHECK_EQUAL(0u, mode.c_lflag & (ECHO | ICANON | ISIG | IEXTEN));
        // With OPOST the terminal could send 0A as 0D 0A.
        CHECK_EQUAL(0u, mode.c_oflag & OPOST);
        // IXON would take 13 hex out of the input as a stop request, and ICRNL would turn 0D into
        // 0A. The frame below contains these bytes.
        CHECK_EQUAL(0u, mode.c_iflag & (IXON | IXOFF | ICRNL | INLCR));
        CHECK_EQUAL(static_cast<tcflag_t>(CS8), mode.c_cflag & CSIZE);

        // A Pelco frame with a line feed and an XOFF goes out and comes in unchanged.
        std::string const frame("\xff\x01\x0a\x13\x0d\x00\x31", 7);
        CHECK_EQUAL(7, sendLocal(*port, frame));
        CHECK(frame == terminal.receive(frame.size()));
        terminal.send(frame);
        CHECK(frame == readPort(*port, frame.size()));
    }

    TEST_FIXTURE(GlobalSettings, ReadsWhatArrivesWithoutWaiting)
    {
        PseudoTerminal terminal;
        dvr::SerialPort* const port = dvr::SerialPort::create(terminal.path());
        REQUIRE CHECK(port != nullptr);
        unsigned char buffer[16];
        // With nothing waiting the read returns -1 at once; a TCP port returns 0 in the same
        // state.
        CHECK_EQUAL(-1, port->recvData(buffer, sizeof buffer));
        terminal.send("alarm 1\n");
        CHECK_EQUAL("alarm 1\n", readPort(*port, 8));
    }

    TEST_FIXTURE(GlobalSettings, AWriteGoesOutWholeOrGivesUpWithinItsWait)
    {
        PseudoTerminal reading;
        dvr::SerialPort* const port = dvr::SerialPort::create(reading.path());
        REQUIRE CHECK(port != nullptr);
        std::string const block(20000, 'b'); // more than a pseudo terminal buffers
        std::string received;
        // The reader has to run at the same time: the block does not fit the terminal's buffer, so
        // the write can finish only while somebody empties it. join comes before received is used,
        // as the thread writes to it until then.
        std::thread reader([&] { received = reading.receive(block.size(), 10000); });
        CHECK_EQUAL(static_cast<int>(block.size()), sendLocal(*port, block));
        reader.join();
        CHECK_EQUAL(block.size(), received.size());

        PseudoTerminal stalled(true); // nobody reads the other end
        dvr::SerialPort* const full = dvr::SerialPort::create(stalled.path());
        REQUIRE CHECK(full != nullptr);
        // Far more than the buffer takes, so the write must give up part way. It then returns the
        // count that did go out, neither -1 nor the full length.
        std::string const flood(200000, 'f');
        auto const start = std::chrono::steady_clock::now();
        int const written = sendLocal(*full, flood);
        auto const took = std::chrono::steady_clock::now() - start;
        CHECK(written > 0 && written < static_cast<int>(flood.size()));
        // A generous limit: it proves that the wait is bounded, not how long it is.
        CHECK(took < std::chrono::seconds(10));
    }

    TEST_FIXTURE(GlobalSettings, OnlyATerminalDeviceOpens)
    {
        dvr::testing::TempFolder folder;
        // The content is read back at the end, because a refused open must not truncate or change
        // an ordinary file.
        std::string const file = folder.write("index.db", "precious").string();
        // Refused are an empty text, a missing device, a name without its folder, devices that are
        // no terminals, an ordinary file and a folder.
        for (std::string const& portSpec :
             {std::string(), std::string("/nonexistent/ttyS9"), std::string("ttyS0"), std::string("/dev/null"),
              std::string("/dev/zero"), file, folder.path().string()})
            CHECK_CASE(portSpec, dvr::SerialPort::create(dvr::UString::fromUTF8(portSpec)) == nullptr);
        std::ifstream kept(file);
        std::string content;
        std::getline(kept, content);
        CHECK_EQUAL("precious", content);
    }

    TEST(ALockFileOfALiveOrUnknownOwnerRefusesTheDeviceAndOnlyADeadOnesIsStale)
    {
        dvr::testing::TempFolder folder;
        std::string const lockFolder = folder.path().string();
        PseudoTerminal terminal(true);
        std::string const device = terminal.pathText();
        // The lock is named after the last part of the device path: for /dev/pts/7 it is LCK..7.
        std::string const lock = lockFolder + "/LCK.." + device.substr(device.rfind('/') + 1);
        // Yields a process number that is surely free: the child ends at once and waitpid collects
        // it. Without the wait it would remain as a zombie, whose number still counts as existing.
        // _exit keeps the child from running the exit handlers of the test program.
        pid_t const dead = ::fork();
        if (dead == 0)
            ::_exit(0);
        ::waitpid(dead, nullptr, 0);

        auto const writeLock = [&](std::string const& text) { std::ofstream(lock, std::ios::trunc) << text; };
        auto const readLock = [&] {
            std::ifstream in(lock);
            return std::string(std::istreambuf_iterator<char>(in), {});
        };
        char own[32];
        // The text expected in a lock of our own: the process number padded to 10 places, a blank,
        // 10 characters of name and a line feed, which makes the 22 bytes checked below.
        std::snprintf(own, sizeof own, "%10ld vorelt-bin\n", static_cast<long>(::getpid()));

        // Only a number whose process is gone makes a lock stale. Text without a positive process
        // number leaves the owner unknown and refuses the device, just as a live owner does.
        struct Case {
            char const* name;
            std::string lockText; // empty: no lock file
            bool opens;
        } const cases[] = {
            {"no lock", "", true},
            {"own live process", own, false},
            {"init, alive and not ours to signal", "         1 other\n", false},
            {"zero", "0\n", false},
            {"negative", "-5\n", false},
            {"no number", "garbage\n", false},
            {"dead process", std::to_string(dead) + "\n", true},
        };
        for (Case const& c : cases) {
            ::unlink(lock.c_str());
            // The loop removes the lock beforehand, because a case that opens leaves its own file
            // behind and the next one would meet a live owner.
            if (!c.lockText.empty())
                writeLock(c.lockText);
            int const fd = lockAndOpen(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK, lockFolder);
            CHECK_CASE_EQUAL(c.name, c.opens, fd >= 0);
            if (fd >= 0) {
                ::close(fd);
                // The stale lock has been replaced by one with our number, and it is still there
                // after the descriptor is closed.
                CHECK_CASE_EQUAL(c.name, std::string(own), readLock());
                CHECK_CASE_EQUAL(c.name, 22u, readLock().size());
            } else {
                // A refusal must leave the other owner's lock exactly as it was. In the first case
                // this would compare with an empty text.
                CHECK_CASE_EQUAL(c.name, c.lockText, readLock());
            }
        }

        ::unlink(lock.c_str());
        CHECK_EQUAL(-1, lockAndOpen((lockFolder + "/missing-tty").c_str(), O_RDWR, lockFolder));
        CHECK(::access((lockFolder + "/LCK..missing-tty").c_str(), F_OK) != 0); // its own lock is gone
        std::string const plain = folder.write("plain", "x").string();
        // These fail for different reasons: a file that is no terminal, a name without a folder,
        // and a name of 200 characters.
        CHECK_EQUAL(-1, lockAndOpen(plain.c_str(), O_RDWR, lockFolder));
        CHECK_EQUAL(-1, lockAndOpen("ttyS0", O_RDWR, lockFolder));
        CHECK_EQUAL(-1, lockAndOpen(("/dev/" + std::string(200, 'x')).c_str(), O_RDWR, lockFolder));
    }

    TEST_FIXTURE(GlobalSettings, TheWriteTaskAppendsTheLineEndingOfItsShortName)
    {
        // The ending is looked up by its exact key, and an unknown key sends the text alone. An
        // empty text still sends its ending, and text outside ASCII goes out as UTF-8.
        struct Case {
            char const* ending;
            char const* text;
            std::string expected;
        } const cases[] = {
            {"CRLF", "ABC", "ABC\r\n"},
            {"LF", "ABC", "ABC\n"},
            {"CR", "ABC", "ABC\r"},
            {"US", "ABC", "ABC\x1f"},
            {"ETX", "", std::string("\x03")},
            // Case counts, and no key means no line ending.
            {"lf", "ABC", "ABC"},
            {"", "ABC", "ABC"},
            {"none", "ABC", "ABC"},
            {"LF", "\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9\n"},
        };
        // One terminal serves the whole table, its slave end held open so that the bytes wait
        // there. An ending sent by mistake would show up in its own case or at the front of the
        // next one.
        PseudoTerminal terminal(true);
        for (Case const& c : cases) {
            SerialPortTask task;
            task.setParameters(terminal.path(), dvr::UString::fromUTF8(c.text), dvr::UString::fromUTF8(c.ending));
            // Called directly, so the write happens on this thread before the terminal is read.
            task.execute();
            CHECK_CASE_EQUAL(c.ending, c.expected, terminal.receive(c.expected.size()));
        }
    }

    TEST(TheLineEndingsAreTheElevenShortNamesAndTheOldKeysReadAsThem)
    {
        std::vector<SerialLineEnd> const ends = SerialPortTask::getLineEnders();
        std::string keys;
        for (SerialLineEnd const& end : ends)
            keys += end.key.getUTF8() + " ";
        CHECK_EQUAL("ETX EOT LF FF CR CRLF DLE ESC GS RS US ", keys);
        // Ends the test on a wrong count, since the next line reads the element at index 5.
        REQUIRE CHECK_EQUAL(11u, ends.size());
        CHECK_EQUAL("Carriage return & New line", ends[5].label.getUTF8());

        // Old lower-case keys become the current ones, and "none" becomes empty. Other texts pass
        // unchanged, even "Lf", which is no key. The write task does no such translation: given
        // "lf" it sends no ending, so a stored key has to pass through here first.
        struct Case {
            char const* stored;
            char const* current;
        } const cases[] = {
            {"none", ""}, {"cr", "CR"},   {"lf", "LF"}, {"crlf", "CRLF"},
            {"LF", "LF"}, {"ETX", "ETX"}, {"Lf", "Lf"}, {"", ""},
        };
        for (Case const& c : cases)
            CHECK_CASE_EQUAL(c.stored, std::string(c.current),
                             SerialPortTask::currentLineEndKey(dvr::UString::fromUTF8(c.stored)).getUTF8());
    }
}
