// dvr::SerialPort: a serial line opened from its port text, the list of the ports known
// now, and the choice filler that offers them.
#pragma once

#include "objects/setting.h"
#include "runtime/signal.h"
#include "text/ustring.h"

#include <cstddef>
#include <mutex>
#include <vector>

namespace dvr {

// One open serial line. Made by create, owned by the caller, closed by the destructor.
//
// A port text is the path of a local device ("/dev/ttyUSB0"); the device is opened
// non-blocking, without becoming the controlling terminal, in raw mode. Its speed comes from the
// global setting named after the port text (bits per second; 9600 when the setting is missing or
// not a standard speed) and its parity from the global setting of the port text + "-parity"
// (0 none, 1 odd, 2 even; none when missing), read when the port opens from the global settings of
// the serial settings service (serial/serial_settings.h).
//
// FIXME: ports reached over the network (RFC 2217 hosts, "rfc2217://host:port") and ports announced
// by other devices are not opened yet: create answers null for them.
//
// Threads: any thread; reads and writes of one port are serialised by the port's lock.
class SerialPort {
public:
    // A port known to the system, as getList reports it.
    struct Info {
        UString name; // the device path of a local port
        bool readable = false;
        bool writable = false;
    };

    // The opened port, or null when the port text is empty, names no openable device or a kind
    // of port not supported yet.
    static SerialPort* create(UString const& portSpec);

    virtual ~SerialPort();
    SerialPort(SerialPort const&) = delete;
    SerialPort& operator=(SerialPort const&) = delete;

    // Reads at most size bytes that are waiting, without waiting for more. The count read; 0 or a
    // negative value when nothing could be read (nothing waiting, or the line failed).
    virtual int recvData(void* buffer, std::size_t size);

    // Writes the bytes, waiting for the line to take them for at most timeoutMs ms in all. True when
    // every byte was written; false when the line failed or the time ran out (some bytes may then
    // have gone out).
    virtual bool sendData(void const* data, std::size_t size, int timeoutMs = 5000);

    // The port text the port was opened from.
    UString const& getSpecification() const { return m_portSpec; }

    // Replaces the list with the ports known now: first the announced ports (announceSerialPort), in
    // the order of their announcement, readable and writable; then the local devices "/dev/ttyS?",
    // "/dev/ttyUSB?", "/dev/ttyACM?" and "/dev/tty.usbserial*" (one character for "?"), in name
    // order, each with whether this process may read and write it.
    static void getList(std::vector<Info>* list);

    // Raised on the announcing thread, with no lock held, after a port was announced or denounced.
    // They exist, with no slot connected, from program start.
    static Signal<SerialPort*> s_serialPortAnnouncedSignal;
    static Signal<SerialPort*> s_serialPortDenouncedSignal;

protected:
    SerialPort(UString portSpec, int fd);

private:
    UString const m_portSpec;
    int m_fd = -1;
    std::mutex m_lock;
};

// Ports that other devices offer under a name of their own (a line reached over the network, a port
// passed through), announced by the device that owns the port while it is usable. The port text
// (getSpecification) is the name. A name announced already keeps its first port: false, and nothing
// is raised. Any thread.
bool announceSerialPort(SerialPort* port);
// Takes the port out of the announced ports (when it is the one announced under its name) and raises
// s_serialPortDenouncedSignal; false, raising nothing, for a port that is not announced. The owning
// device denounces its port before it destroys it. Any thread.
bool denounceSerialPort(SerialPort* port);
// The names of the announced ports, in the order of their announcement.
std::vector<UString> announcedSerialPorts();

// The process-wide choice filler of the serial ports: one choice per port of SerialPort::getList,
// the name as label and value. Any thread.
class SerialPortFiller : public OptionFiller {
public:
    // Made on the first call, under a recursive lock that exists from program start, and never
    // destroyed (settings of static lifetime hold it).
    static SerialPortFiller& getInstance();
    void fill(ChoiceList& list) const override;

private:
    SerialPortFiller() = default;
};

} // namespace dvr
