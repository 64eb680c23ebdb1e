// The serial port table: ports found by port text, the announced ports and their links, the port list
// and its choice filler.
#include "serial/serial_port.h"

#include "objects/setting_set.h"
#include "serial/announced_port_link.h"
#include "serial/serial_port_rfc2217.h"
#include "serial/serial_port_unix.h"
#include "serial/serial_settings.h"

#include <wx/intl.h>

#include <algorithm>
#include <dirent.h>
#include <fnmatch.h>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

namespace dvr {

Signal<SerialPort*> SerialPort::s_serialPortAnnouncedSignal;
Signal<SerialPort*> SerialPort::s_serialPortDenouncedSignal;

namespace {

// The table. Nothing in it is ever deleted: the users of create hold plain pointers to its ports
// (and links) until the process ends. The mutex is held only to look up and change the maps, and
// while a local device opens (which never waits); never while a signal is raised or a link waits.
struct PortTable {
    std::mutex mutex;
    std::map<std::string, SerialPort*> opened;       // by the port text they were opened with
    std::map<std::string, AnnouncedPortLink*> links; // by announced name, made on first create
    std::map<std::string, SerialPort*> announced;    // the devices' ports, by name
    std::vector<UString> announcedOrder;             // their names in order of announcement
};

PortTable& portTable()
{
    static PortTable* const s_table = new PortTable;
    return *s_table;
}

std::recursive_mutex s_fillerCreationMutex;

// The speed and parity settings of the port text; a missing speed reads as -1 (no setting).
std::pair<PortSpeed, Parity> portSettings(UString const& portSpec)
{
    PortSpeed speed = -1;
    Parity parity = 0;
    if (dvrSettingSet const* const settings = service<SerialSettings>().globalSettings()) {
        if (settings->has(portSpec))
            speed = settings->getI(portSpec);
        UString const parityName = portSpec + US("-parity");
        if (settings->has(parityName))
            parity = settings->getI(parityName);
    }
    return {speed, parity};
}

} // namespace

int SerialPort::sendData(unsigned char const* data, unsigned length)
{
    std::lock_guard<std::recursive_mutex> const locker(m_sendLock);
    return doSendData(data, length);
}

int SerialPort::recvData(unsigned char* buffer, unsigned size)
{
    std::lock_guard<std::recursive_mutex> const locker(m_receiveLock);
    return doRecvData(buffer, size);
}

SerialPort* SerialPort::create(UString const& portSpec)
{
    std::string const key = portSpec.getUTF8();
    if (key.empty())
        return nullptr;
    PortTable& table = portTable();
    // Finds the port of the text in the table: the link of an announced name, or a port opened
    // before. Under the table's mutex.
    auto const found = [&]() -> SerialPort* {
        if (auto const announced = table.announced.find(key); announced != table.announced.end()) {
            AnnouncedPortLink*& link = table.links[key];
            if (link == nullptr)
                link = new AnnouncedPortLink(portSpec);
            link->attach(announced->second);
            return link;
        }
        auto const opened = table.opened.find(key);
        return opened != table.opened.end() ? opened->second : nullptr;
    };
    SerialPort* known = nullptr;
    {
        std::lock_guard const lock(table.mutex);
        known = found();
    }
    if (known != nullptr) {
        // A line over TCP that lost or never got its connection tries again on the next create.
        if (auto* const remote = dynamic_cast<SerialPort_rfc2217*>(known))
            remote->reconnectWhenDown();
        return known;
    }
    // The settings are read before the table's mutex is taken: the port choices are filled under
    // the settings' lock and take the mutex inside it.
    auto const [speed, parity] = portSettings(portSpec);
    // Opened under the mutex, so two users of one text never open it twice: a local device opens
    // without waiting, and with the core's scheduler a line over TCP only queues its connect (without
    // one it connects here, bounded in time).
    std::lock_guard const lock(table.mutex);
    if (SerialPort* const meanwhile = found())
        return meanwhile;
    std::unique_ptr<SystemSerialPort> port;
    if (key.find(':') == std::string::npos)
        port = std::make_unique<SerialPort_unix>(portSpec);
    else
        port = std::make_unique<SerialPort_rfc2217>(portSpec);
    if (!port->open(speed, parity))
        return nullptr;
    SerialPort* const opened = port.release();
    table.opened.emplace(key, opened);
    return opened;
}

void announceSerialPort(SerialPort* port)
{
    if (port == nullptr)
        return;
    denounceSerialPort(port);
    UString const name = port->getName();
    PortTable& table = portTable();
    {
        std::lock_guard const lock(table.mutex);
        table.announced[name.getUTF8()] = port;
        table.announcedOrder.push_back(name);
        if (auto const link = table.links.find(name.getUTF8()); link != table.links.end())
            link->second->attach(port);
    }
    SerialPort::s_serialPortAnnouncedSignal.signal(port);
}

void denounceSerialPort(SerialPort* port)
{
    if (port == nullptr)
        return;
    UString const name = port->getName();
    std::string const key = name.getUTF8();
    PortTable& table = portTable();
    AnnouncedPortLink* link = nullptr;
    SerialPort* withdrawn = nullptr;
    {
        std::lock_guard const lock(table.mutex);
        std::erase_if(table.announcedOrder, [&](UString const& listed) { return listed.getUTF8() == key; });
        if (auto const entry = table.announced.find(key); entry != table.announced.end()) {
            withdrawn = entry->second;
            table.announced.erase(entry);
        }
        if (auto const found = table.links.find(key); found != table.links.end())
            link = found->second;
    }
    if (link != nullptr && withdrawn != nullptr)
        link->detach(withdrawn);
    if (withdrawn != nullptr)
        SerialPort::s_serialPortDenouncedSignal.signal(port);
}

std::vector<UString> announcedSerialPorts()
{
    PortTable& table = portTable();
    std::lock_guard const lock(table.mutex);
    return table.announcedOrder;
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
    list.emplace_back(UString::fromWX(wxGetTranslation("None")), UString());
    std::map<std::string, UString> labels;
    {
        PortTable& table = portTable();
        std::lock_guard const lock(table.mutex);
        for (auto const& [name, port] : table.announced)
            labels[name] = port->getPortLabel();
    }
    std::vector<SerialPort::Info> ports;
    SerialPort::getList(&ports);
    for (SerialPort::Info const& port : ports) {
        auto const label = labels.find(port.name.getUTF8());
        list.emplace_back(label != labels.end() ? label->second : port.name, port.name);
    }
}

} // namespace dvr
