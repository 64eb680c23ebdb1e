// Forwarding the transfers of an announced name to the device's port.
#include "serial/announced_port_link.h"

namespace dvr {

UString AnnouncedPortLink::getPortLabel() const
{
    SerialPort* const target = acquire();
    if (target == nullptr)
        return m_name;
    UString label = target->getPortLabel();
    release();
    return label;
}

void AnnouncedPortLink::attach(SerialPort* port)
{
    std::lock_guard const lock(m_lock);
    m_target = port;
}

void AnnouncedPortLink::detach(SerialPort* port)
{
    std::unique_lock lock(m_lock);
    if (m_target == port)
        m_target = nullptr;
    m_idle.wait(lock, [this] { return m_inFlight == 0; });
}

SerialPort* AnnouncedPortLink::acquire() const
{
    std::lock_guard const lock(m_lock);
    if (m_target != nullptr)
        ++m_inFlight;
    return m_target;
}

void AnnouncedPortLink::release() const
{
    std::lock_guard const lock(m_lock);
    if (--m_inFlight == 0)
        m_idle.notify_all();
}

int AnnouncedPortLink::doRecvData(unsigned char* buffer, unsigned size)
{
    SerialPort* const target = acquire();
    if (target == nullptr)
        return 0;
    int const count = target->recvData(buffer, size);
    release();
    return count;
}

int AnnouncedPortLink::doSendData(unsigned char const* data, unsigned length)
{
    SerialPort* const target = acquire();
    if (target == nullptr)
        return -1;
    int const count = target->sendData(data, length);
    release();
    return count;
}

} // namespace dvr
