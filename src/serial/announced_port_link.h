// dvr::AnnouncedPortLink: the port that create hands out for an announced name, forwarding to the
// device's port while the name is announced.
#pragma once

#include "serial/serial_port.h"

#include <condition_variable>
#include <mutex>

namespace dvr {

// Owned by the port table for the life of the process, so its users' plain pointers never dangle,
// whatever becomes of the device behind the name. While no port is attached its sends answer -1 and
// its receives 0. detach waits until no transfer is inside the old port, after which the device may
// destroy it.
//
// Threads: any; the target and the count of transfers in flight are guarded by m_lock, which is never
// held during a transfer.
class AnnouncedPortLink final : public SerialPort {
public:
    explicit AnnouncedPortLink(UString name) : m_name(std::move(name)) {}

    UString getName() const override { return m_name; }
    UString getPortLabel() const override;

    void attach(SerialPort* port);
    // Forgets the port when it is the attached one and waits until its transfers in flight ended.
    void detach(SerialPort* port);

protected:
    int doRecvData(unsigned char* buffer, unsigned size) override;
    int doSendData(unsigned char const* data, unsigned length) override;

private:
    SerialPort* acquire() const;
    void release() const;

    UString const m_name;
    mutable std::mutex m_lock;
    mutable std::condition_variable m_idle;
    SerialPort* m_target = nullptr; // guarded by m_lock
    mutable int m_inFlight = 0;     // guarded by m_lock
};

} // namespace dvr
