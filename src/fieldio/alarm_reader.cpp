// The reader thread of an alarm-text source and its UDP and serial kinds.
#include "fieldio/alarm_reader.h"

#include "fieldio/alarm_parser.h"
#include "network/ip_address.h"
#include "network/udp_socket.h"
#include "objects/setting_set.h"
#include "rules/event.h"
#include "serial/serial_port.h"

#include <wx/log.h>

#include <chrono>
#include <exception>
#include <system_error>
#include <utility>

namespace dvr {

AlarmReader::AlarmReader(std::unique_ptr<AlarmParser> parser) : m_parser(std::move(parser))
{
}

AlarmReader::~AlarmReader()
{
    stop();
}

bool AlarmReader::start()
{
    try {
        m_thread = std::thread([this] { entry(); });
    } catch (std::system_error const&) {
        return false;
    }
    return true;
}

void AlarmReader::stop()
{
    {
        std::lock_guard const lock(m_wakeLock);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void AlarmReader::entry()
{
    dvrDynamicBuffer<unsigned char> buffer(1024);
    for (;;) {
        {
            std::lock_guard const lock(m_wakeLock);
            if (m_stop)
                break;
        }
        try {
            int const read = readData(buffer);
            if (read != 0) {
                for (dvrSharedObject<TextEvent> const& event : m_parser->parse(buffer))
                    Event::postEvent(dvrSharedObject<Event const>(event));
                if (read == 2)
                    m_parser->onPacketEnd(buffer);
            }
        } catch (std::exception const& error) {
            wxLogError("[ALARMSOURCE] %s", error.what());
        }
        std::unique_lock lock(m_wakeLock);
        m_wake.wait_for(lock, std::chrono::milliseconds(sc_passInterval), [this] { return m_stop; });
    }
}

AlarmReader_UDP::AlarmReader_UDP(std::unique_ptr<AlarmParser> parser) : AlarmReader(std::move(parser))
{
}

AlarmReader_UDP::~AlarmReader_UDP()
{
    stop();
}

bool AlarmReader_UDP::init(dvrSettingSet const& settings)
{
    dvrUDPSocket::Type const type =
        settings.getS(US("udpmode")) == US("unicast") ? dvrUDPSocket::UNICAST : dvrUDPSocket::BROADCAST;
    m_socket.reset(dvrUDPSocket::create(settings.getI(US("udpport")), type));
    if (!m_socket->isValid()) {
        m_socket.reset();
        return false;
    }
    m_allowedSenders.clear();
    for (UString const& entry : settings.getS(US("allowedsenders")).split(','))
        if (!entry.trim().empty())
            m_allowedSenders.push_back(entry.trim().getUTF8());
    return true;
}

int AlarmReader_UDP::boundPort() const
{
    return m_socket ? m_socket->getBoundPort() : -1;
}

bool AlarmReader_UDP::allowed(std::string host) const
{
    if (m_allowedSenders.empty())
        return true;
    // An IPv4 sender on the dual-stack socket shows as a mapped address.
    if (host.rfind("::ffff:", 0) == 0)
        host.erase(0, 7);
    for (std::string const& sender : m_allowedSenders)
        if (sender == host)
            return true;
    return false;
}

int AlarmReader_UDP::readData(dvrDynamicBuffer<unsigned char>& buffer)
{
    unsigned const size = buffer.getSize();
    buffer.reserve(size + sc_maxDatagram);
    dvrIPAddress sender;
    int const length = m_socket->readPacketWithSenderAddress(reinterpret_cast<char*>(buffer.getBuffer() + size),
                                                             sc_maxDatagram, nullptr, &sender);
    if (length <= 0 || !allowed(sender.getHost().getUTF8()))
        return 0;
    buffer.setSize(size + static_cast<unsigned>(length));
    return 2;
}

AlarmReader_SerialPort::AlarmReader_SerialPort(std::unique_ptr<AlarmParser> parser) : AlarmReader(std::move(parser))
{
}

AlarmReader_SerialPort::~AlarmReader_SerialPort()
{
    stop();
}

bool AlarmReader_SerialPort::init(dvrSettingSet const& settings)
{
    m_port = SerialPort::create(settings.getS(US("serialport")));
    return m_port != nullptr;
}

int AlarmReader_SerialPort::readData(dvrDynamicBuffer<unsigned char>& buffer)
{
    unsigned const size = buffer.getSize();
    buffer.reserve(size + sc_serialChunk);
    int const count = m_port->recvData(buffer.getBuffer() + size, sc_serialChunk);
    if (count <= 0)
        return 0;
    buffer.setSize(size + static_cast<unsigned>(count));
    return 1;
}

} // namespace dvr
