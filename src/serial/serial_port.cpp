// Local serial devices: opening with speed and parity, non-blocking reads, bounded writes, the ports
// other devices announce, the port list and its choice filler.
#include "serial/serial_port.h"

#include "objects/setting_set.h"
#include "serial/serial_settings.h"

#include <wx/log.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <fnmatch.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <string>
#include <termios.h>
#include <unistd.h>

#include <dirent.h>

namespace dvr {

Signal<SerialPort*> SerialPort::s_serialPortAnnouncedSignal;
Signal<SerialPort*> SerialPort::s_serialPortDenouncedSignal;

namespace {

// The announced ports: their names in announcement order and the port of each name, guarded by
// s_announcedMutex (never held while a signal is raised).
std::mutex s_announcedMutex;
std::vector<UString> g_portList;
std::map<std::string, SerialPort*> s_announcedPorts;

// Held while the choice filler is made on first use.
std::recursive_mutex s_fillerCreationMutex;

speed_t speedConstant(int bitsPerSecond)
{
    struct Speed {
        int bits;
        speed_t constant;
    };
    static constexpr Speed s_speeds[] = {
        {1200, B1200},     {2400, B2400},     {4800, B4800},     {9600, B9600},   {19200, B19200},
        {38400, B38400},   {57600, B57600},   {115200, B115200}, {230400, B230400},
    };
    for (Speed const& speed : s_speeds)
        if (speed.bits == bitsPerSecond)
            return speed.constant;
    return B9600;
}

// Raw 8-bit mode with the speed and parity of the global settings. False when the device is no
// terminal or refuses the mode.
bool configure(int fd, UString const& portSpec)
{
    int bitsPerSecond = 9600;
    int parity = 0;
    if (dvrSettingSet const* const settings = service<SerialSettings>().globalSettings()) {
        if (settings->has(portSpec))
            bitsPerSecond = settings->getI(portSpec);
        UString const parityName = portSpec + US("-parity");
        if (settings->has(parityName))
            parity = settings->getI(parityName);
    }

    termios mode{};
    if (tcgetattr(fd, &mode) != 0)
        return false;
    cfmakeraw(&mode);
    mode.c_cflag |= CLOCAL | CREAD;
    mode.c_cflag &= ~static_cast<tcflag_t>(PARENB | PARODD);
    if (parity == 1)
        mode.c_cflag |= PARENB | PARODD;
    else if (parity == 2)
        mode.c_cflag |= PARENB;
    speed_t const speed = speedConstant(bitsPerSecond);
    cfsetispeed(&mode, speed);
    cfsetospeed(&mode, speed);
    return tcsetattr(fd, TCSANOW, &mode) == 0;
}

} // namespace

SerialPort::SerialPort(UString portSpec, int fd) : m_portSpec(std::move(portSpec)), m_fd(fd)
{
}

SerialPort::~SerialPort()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

SerialPort* SerialPort::create(UString const& portSpec)
{
    std::string const path = portSpec.getUTF8();
    if (path.empty() || path.front() != '/')
        return nullptr;
    int const fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        wxLogDebug("Serial port %s cannot be opened: errno %d", portSpec.getWX(), errno);
        return nullptr;
    }
    if (!configure(fd, portSpec)) {
        wxLogDebug("Serial port %s is no serial line", portSpec.getWX());
        ::close(fd);
        return nullptr;
    }
    return new SerialPort(portSpec, fd);
}

int SerialPort::recvData(void* buffer, std::size_t size)
{
    if (size == 0)
        return 0;
    std::lock_guard<std::mutex> const locker(m_lock);
    ssize_t const count = ::read(m_fd, buffer, size);
    return count < 0 ? -1 : static_cast<int>(count);
}

bool SerialPort::sendData(void const* data, std::size_t size, int timeoutMs)
{
    std::lock_guard<std::mutex> const locker(m_lock);
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    auto const* bytes = static_cast<unsigned char const*>(data);
    while (size > 0) {
        ssize_t const written = ::write(m_fd, bytes, size);
        if (written > 0) {
            bytes += written;
            size -= static_cast<std::size_t>(written);
            continue;
        }
        if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return false;
        auto const left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return false;
        pollfd waiting{m_fd, POLLOUT, 0};
        if (::poll(&waiting, 1, static_cast<int>(left)) < 0 && errno != EINTR)
            return false;
    }
    return true;
}

bool announceSerialPort(SerialPort* port)
{
    if (port == nullptr)
        return false;
    {
        std::lock_guard const lock(s_announcedMutex);
        UString const& name = port->getSpecification();
        if (!s_announcedPorts.emplace(name.getUTF8(), port).second)
            return false;
        g_portList.push_back(name);
    }
    SerialPort::s_serialPortAnnouncedSignal.signal(port);
    return true;
}

bool denounceSerialPort(SerialPort* port)
{
    if (port == nullptr)
        return false;
    {
        std::lock_guard const lock(s_announcedMutex);
        UString const& name = port->getSpecification();
        auto const entry = s_announcedPorts.find(name.getUTF8());
        if (entry == s_announcedPorts.end() || entry->second != port)
            return false;
        s_announcedPorts.erase(entry);
        std::erase_if(g_portList, [&](UString const& listed) { return listed.getUTF8() == name.getUTF8(); });
    }
    SerialPort::s_serialPortDenouncedSignal.signal(port);
    return true;
}

std::vector<UString> announcedSerialPorts()
{
    std::lock_guard const lock(s_announcedMutex);
    return g_portList;
}

void SerialPort::getList(std::vector<Info>* list)
{
    if (list == nullptr)
        return;
    list->clear();
    for (UString const& name : announcedSerialPorts())
        list->push_back(Info{name, true, true});
    std::vector<std::string> names;
    if (DIR* const folder = ::opendir("/dev")) {
        while (dirent const* const entry = ::readdir(folder)) {
            for (char const* pattern : {"ttyS?", "ttyUSB?", "ttyACM?", "tty.usbserial*"}) {
                if (::fnmatch(pattern, entry->d_name, 0) == 0) {
                    names.push_back(std::string("/dev/") + entry->d_name);
                    break;
                }
            }
        }
        ::closedir(folder);
    }
    std::sort(names.begin(), names.end());
    for (std::string const& name : names) {
        Info info;
        info.name = UString::fromUTF8(name);
        info.readable = ::access(name.c_str(), R_OK) == 0;
        info.writable = ::access(name.c_str(), W_OK) == 0;
        list->push_back(std::move(info));
    }
}

SerialPortFiller& SerialPortFiller::getInstance()
{
    static SerialPortFiller* s_instance = nullptr;
    std::lock_guard const lock(s_fillerCreationMutex);
    if (s_instance == nullptr)
        s_instance = new SerialPortFiller;
    return *s_instance;
}

void SerialPortFiller::fill(ChoiceList& list) const
{
    std::vector<SerialPort::Info> ports;
    SerialPort::getList(&ports);
    for (SerialPort::Info const& port : ports)
        list.emplace_back(port.name, port.name);
}

} // namespace dvr
