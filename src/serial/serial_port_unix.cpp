// Local serial lines: the terminal check, raw mode with speed and parity, reads that never wait,
// whole writes with a bounded wait, and the open under a lock file.
#include "serial/serial_port_unix.h"

#include "serial/serial_timing.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Opens only a character device that is a terminal; -1 (errno ENOTTY for another file) otherwise.
int openTerminal(char const* path, int flags)
{
    // O_CLOEXEC keeps the descriptor out of programs this process starts.
    int const fd = ::open(path, flags | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat status {};
    // The checks ask the open descriptor and not the path, so the file checked is the very file
    // that is used later.
    if (::fstat(fd, &status) != 0 || !S_ISCHR(status.st_mode) || ::isatty(fd) != 1) {
        ::close(fd);
        // Set after the close, which may change errno itself; the callers print errno as the
        // reason.
        errno = ENOTTY;
        return -1;
    }
    return fd;
}

} // namespace

namespace dvr {

namespace {

constexpr tcflag_t sc_rawInputOff = IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY;
constexpr tcflag_t sc_rawLocalOff = ECHO | ECHONL | ICANON | ISIG | IEXTEN;

// The mode bits that must read back as asked.
bool modeTaken(termios const& asked, termios const& got)
{
    // These bits depend on the parity asked for, so they are compared with the request; the input,
    // output and local flags tested below must simply be off.
    tcflag_t const controlBits = CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS;
    return (got.c_lflag & sc_rawLocalOff) == 0 && (got.c_oflag & OPOST) == 0 &&
           (got.c_iflag & (IXON | IXOFF | ICRNL)) == 0 &&
           (got.c_cflag & controlBits) == (asked.c_cflag & controlBits) && cfgetospeed(&got) == cfgetospeed(&asked);
}

} // namespace

bool SerialPort_unix::speedConstant(PortSpeed speed, unsigned* constant)
{
    struct Row {
        PortSpeed bits;
        speed_t constant;
    };
    // 57600 is offered by the speed setting and known to every terminal driver.
    static constexpr Row s_table[] = {
        {0, B0},       {50, B50},     {75, B75},       {110, B110},     {134, B134},     {150, B150},
        {200, B200},   {300, B300},   {600, B600},     {1200, B1200},   {1800, B1800},   {2400, B2400},
        {4800, B4800}, {9600, B9600}, {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200},
    };
    for (Row const& row : s_table) {
        if (row.bits == speed) {
            *constant = row.constant;
            return true;
        }
    }
    return false;
}

bool SerialPort_unix::open(PortSpeed speed, Parity parity)
{
    std::fprintf(stderr, "speed: %d\n", speed);
    std::string const path = getName().getUTF8();
    if (speed == 0) {
        wxLogMessage(wxGetTranslation("Serial port %s is disabled."), getName().getWX());
        return false;
    }
    // O_NOCTTY keeps the line from becoming the controlling terminal of the process. O_NONBLOCK
    // lets the open return without waiting for a carrier and makes reads and writes return at
    // once.
    m_fd = openTerminal(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_fd < 0) {
        std::perror(path.c_str());
        return false;
    }
    unsigned constant = B9600;
    // A negative speed skips the lookup and so gives no warning: -1 runs at 9600 silently, 12345
    // runs at 9600 with the warning.
    if (speed > 0 && !speedConstant(speed, &constant)) {
        wxLogWarning(wxGetTranslation("Unknown serial port speed %d, defaulting to 9600."), speed);
        constant = B9600;
    }
    termios mode{};
    if (::tcgetattr(m_fd, &mode) != 0) {
        std::perror(path.c_str());
        ::close(m_fd);
        m_fd = -1;
        return false;
    }
    // The mode starts from what the driver reported and only the named bits change, so settings
    // not mentioned here keep their values.
    mode.c_iflag &= ~sc_rawInputOff;
    mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    mode.c_lflag &= ~sc_rawLocalOff;
    mode.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CRTSCTS);
    // CLOCAL ignores the modem control lines, so a device that wires no carrier signal still
    // works; CREAD turns the receiver on.
    mode.c_cflag |= CS8 | CSTOPB | CREAD | CLOCAL;
    if (parity == 0) {
        mode.c_iflag |= IGNPAR;
        mode.c_iflag &= ~static_cast<tcflag_t>(INPCK);
    } else {
        mode.c_iflag &= ~static_cast<tcflag_t>(IGNPAR);
        mode.c_iflag |= INPCK;
        // Parity 1 is odd and every other nonzero value even. With IGNPAR and PARMRK both off, a
        // byte that fails the parity check is read as a zero byte instead of being dropped.
        mode.c_cflag |= parity == 1 ? (PARENB | PARODD) : PARENB;
    }
    // Non-blocking with one byte wanted: a read that finds nothing answers -1 at once.
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    cfsetispeed(&mode, constant);
    cfsetospeed(&mode, constant);
    ::tcflush(m_fd, TCOFLUSH);
    termios got{};
    // tcsetattr reports success when it could make even one of the changes, so the mode is read
    // back and compared; otherwise a line could run with the wrong speed or parity unnoticed.
    if (::tcsetattr(m_fd, TCSANOW, &mode) != 0 || ::tcgetattr(m_fd, &got) != 0 || !modeTaken(mode, got)) {
        wxLogError(wxGetTranslation("Serial port %s does not take the raw line mode."), getName().getWX());
        ::close(m_fd);
        m_fd = -1;
        return false;
    }
    wxLogDebug("%s opened", getName().getWX());
    return true;
}

bool SerialPort_unix::close()
{
    return m_fd >= 0 && ::close(m_fd) == 0;
}

int SerialPort_unix::doRecvData(unsigned char* buffer, unsigned size)
{
    ssize_t const count = ::read(m_fd, buffer, size);
    return count < 0 ? -1 : static_cast<int>(count);
}

int SerialPort_unix::doSendData(unsigned char const* data, unsigned length)
{
    // One deadline covers the whole write, however many rounds it takes; the steady clock keeps it
    // right when the system time is changed.
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(serial_timing::sc_writeWaitMs);
    unsigned written = 0;
    while (written < length) {
        ssize_t const count = ::write(m_fd, data + written, length - written);
        if (count > 0) {
            written += static_cast<unsigned>(count);
            continue;
        }
        // A full line or an interrupting signal is no failure and goes on to the wait; other
        // errors end the write with what went out so far.
        if (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            break;
        // The cast cuts off fractions, so less than one millisecond left counts as 0 and ends the
        // write.
        auto const left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            break;
        pollfd waiting{m_fd, POLLOUT, 0};
        // A poll that times out is not handled apart: the loop tries one more write, and if that
        // takes nothing the deadline check ends it.
        if (::poll(&waiting, 1, static_cast<int>(left)) < 0 && errno != EINTR)
            break;
    }
    // If 4 of 10 bytes went out the answer is 4, if none did it is -1, and an empty write answers
    // 0.
    if (written == 0 && length > 0)
        return -1;
    return static_cast<int>(written);
}

} // namespace dvr

int lockAndOpen(char const* device, int flags, std::string const& lockFolder)
{
    // Only the part after the last slash names the lock: "/dev/ttyS0" in "/var/lock" gives
    // "/var/lock/LCK..ttyS0".
    char const* const slash = std::strrchr(device, '/');
    if (slash == nullptr) {
        wxLogError("invalid device name %s", device);
        return -1;
    }
    char lockPath[128];
    int const needed = std::snprintf(lockPath, sizeof lockPath, "%s/LCK..%s", lockFolder.c_str(), slash + 1);
    // snprintf answers the length the whole text needs, so 128 or more means it was cut; a cut
    // name could lock a different device.
    if (needed < 0 || static_cast<std::size_t>(needed) >= sizeof lockPath) {
        wxLogError("invalid device name %s", device);
        return -1;
    }
    // A lock file that exists but cannot be read skips this block, and the exclusive create below
    // then refuses the device.
    if (FILE* const held = std::fopen(lockPath, "r")) {
        char text[128] = {};
        std::size_t const count = std::fread(text, 1, sizeof text - 1, held);
        std::fclose(held);
        text[count] = '\0';
        char* end = nullptr;
        // strtol skips the padding blanks and stops after the digits, so "      1234 vorelt-bin"
        // gives 1234. An empty file leaves end at text and counts as held.
        long const pid = std::strtol(text, &end, 10);
        // Stale only when the process is known to be gone; a process of another user (EPERM) lives.
        bool const stale = end != text && pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
        if (!stale) {
            wxLogError("device %s is locked", device);
            return -1;
        }
        wxLogMessage("removing stale lock file %s", lockPath);
        ::unlink(lockPath);
    }
    // Mode 0666 under mask 022 gives 0644, so other users' programs can read the process id. The
    // mask belongs to the whole process, hence the restore on both paths below.
    mode_t const previousMask = ::umask(022);
    // O_EXCL makes the creation itself the lock: when two processes both found no lock file, only
    // one of them gets past this line.
    int const lockFd = ::open(lockPath, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (lockFd < 0) {
        wxLogError(wxGetTranslation("Could not create lock file %s for device %s"), lockPath, device);
        ::umask(previousMask);
        return -1;
    }
    char line[32];
    int const lineLength = std::snprintf(line, sizeof line, "%10ld vorelt-bin\n", static_cast<long>(::getpid()));
    // A lock without its full process id could not be judged stale later, so a short write counts
    // as a failure and the device is not opened.
    bool const written = ::write(lockFd, line, static_cast<std::size_t>(lineLength)) == lineLength;
    ::close(lockFd);
    ::umask(previousMask);
    int const fd = written ? openTerminal(device, flags) : -1;
    if (fd < 0) {
        wxLogError(wxGetTranslation("Could not open serial port %s: %s"), device, std::strerror(errno));
        ::unlink(lockPath);
        return -1;
    }
    // The lock file stays after success and closing the descriptor does not remove it. Until it is
    // removed, a second call from this same process is refused, because the id in the file is
    // alive.
    return fd;
}

int lockAndOpen(char const* device, int flags)
{
    return lockAndOpen(device, flags, "/var/lock");
}
