// dvr::SerialPort: a byte-oriented serial line found by its port text, the process-wide table that
// owns every opened line, the ports that devices announce, the port list and its choice filler.
#pragma once

#include "objects/setting.h"
#include "runtime/signal.h"
#include "text/ustring.h"

#include <mutex>
#include <vector>

namespace dvr {

// Line speed in bits per second as the speed setting stores it; 0 is the choice "Disabled".
using PortSpeed = int;
// 0 none, 1 odd, anything else even.
using Parity = int;

// One serial line. Users obtain it from create by its port text and keep the plain pointer: every
// pointer create hands out stays valid until the process ends, and no user closes or deletes it. Two
// users naming the same port text share one object.
//
// A port text is, in this order of tests: the name of a port a device announced (reached through a
// link owned by the table, which fails its transfers while the name is not announced, so the device
// may go at any time); a text with a colon, "host:tcpport", a serial line behind a TCP serial server
// (serial/serial_port_rfc2217.h); anything else, the path of a local terminal device
// (serial/serial_port_unix.h).
//
// Threads: any. sendData and recvData take two different recursive locks, so one send and one receive
// may run together while the bytes of two sends never interleave.
class SerialPort {
public:
    // A port known to the system, as getList reports it.
    struct Info {
        UString name; // the device path of a local port, or an announced port's name
        bool readable = false;
        bool writable = false;
    };

    // The port for the port text, opened on first use with the speed and parity of the global settings
    // named by the text and by the text + "-parity". Null when the text is empty or no port can be
    // opened for it; the next call then tries again. A port found in the table is returned as it is,
    // without reading its settings anew.
    static SerialPort* create(UString const& portSpec);

    virtual ~SerialPort() = default;
    SerialPort(SerialPort const&) = delete;
    SerialPort& operator=(SerialPort const&) = delete;

    // The port text the port is known by.
    virtual UString getName() const = 0;
    // What port choices show for the port; its name unless its device has a label.
    virtual UString getPortLabel() const { return getName(); }

    // Writes the bytes under the send lock. What the result means is the kind's (bytes written, the
    // length, 0 or -1 when nothing went out); never waits longer than the kind's bounded wait.
    int sendData(unsigned char const* data, unsigned length);
    // Reads what is waiting, at most size bytes, under the receive lock, without waiting. The count;
    // 0 or -1 when nothing was read (the kind decides), -1 when the line failed.
    int recvData(unsigned char* buffer, unsigned size);

    // Replaces the list with the ports known now: first the announced ports in the order of their
    // announcement, readable and writable; then the local devices "/dev/ttyS?", "/dev/ttyUSB?",
    // "/dev/ttyACM?" and "/dev/tty.usbserial*" (one character for "?"), in name order, each with
    // whether this process may read and write it.
    static void getList(std::vector<Info>* list);

    // Raised on the announcing thread, with no lock held, after a port was announced or denounced.
    static Signal<SerialPort*> s_serialPortAnnouncedSignal;
    static Signal<SerialPort*> s_serialPortDenouncedSignal;

protected:
    SerialPort() = default;

    virtual int doRecvData(unsigned char* buffer, unsigned size) = 0;
    virtual int doSendData(unsigned char const* data, unsigned length) = 0;

private:
    std::recursive_mutex m_sendLock;
    std::recursive_mutex m_receiveLock;
};

// A port of the operating system known by the fixed port text it was made from.
class SystemSerialPort : public SerialPort {
public:
    explicit SystemSerialPort(UString name) : m_name(std::move(name)) {}
    UString getName() const override { return m_name; }

    // Opens the line; false when it cannot be used (the reason is already reported).
    virtual bool open(PortSpeed speed, Parity parity) = 0;
    virtual bool close() = 0;

private:
    UString const m_name;
};

// Makes the port known under its name (getName): a port announced before under that name is
// denounced first, with its signal. The device that owns the port announces it once it works and
// denounces it before destroying it. Any thread.
void announceSerialPort(SerialPort* port);
// Withdraws the port's name; raises s_serialPortDenouncedSignal only when the port is the one
// announced under its name. Returns once no transfer through the name's link is still in the port,
// so the device may destroy it. Any thread but one inside a transfer of that port.
void denounceSerialPort(SerialPort* port);
// The names of the announced ports, in the order of their announcement.
std::vector<UString> announcedSerialPorts();

// The process-wide choice filler of the serial ports: "None" with the empty value, then one choice per
// port of SerialPort::getList, labelled with the announcing device's label or the device path. Any
// thread.
class SerialPortFiller : public OptionFiller {
public:
    // Made on the first call, under a lock that exists from program start, and never destroyed
    // (settings of static lifetime hold it).
    static SerialPortFiller& getInstance();
    void fill(ChoiceList& list) const override;

private:
    SerialPortFiller() = default;
};

} // namespace dvr
