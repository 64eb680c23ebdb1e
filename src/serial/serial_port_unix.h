// dvr::SerialPort_unix: a serial line of the local machine driven through the terminal interface, and
// lockAndOpen, the open under a lock file.
#pragma once

#include "serial/serial_port.h"

#include <string>

namespace dvr {

// Made and opened by SerialPort::create for a port text without a colon, and kept open in the port
// table until the process ends (the destructor does not close the descriptor). Only a character
// device that is a terminal opens: a path from a setting, a rule or the console never opens another
// file. The line runs in raw mode (no echo, no canonical input, no signal characters, no output
// processing, no flow control), 8 data bits, two stop bits, the parity and speed given; the mode is
// read back and checked.
//
// Threads: any, serialised by the locks of dvr::SerialPort.
class SerialPort_unix final : public SystemSerialPort {
public:
    explicit SerialPort_unix(UString const& name) : SystemSerialPort(name) {}

    // speed: bits per second of the speed table; a speed not in it is refused with one warning and
    // the line runs at 9600; a negative speed (no setting) also runs at 9600. 0, "Disabled", opens
    // nothing: false, so the line is never hung up by the hang-up speed. Writes "speed: %d\n" to the
    // standard error stream first.
    bool open(PortSpeed speed, Parity parity) override;
    bool close() override;

    // The terminal speed constant of the speed table for bits per second; false when it has none.
    static bool speedConstant(PortSpeed speed, unsigned* constant);

protected:
    // One read; -1 when nothing is waiting or on error. Never waits.
    int doRecvData(unsigned char* buffer, unsigned size) override;
    // Writes every byte, waiting for room for at most serial_timing::sc_writeWaitMs in all: the count
    // written (fewer when the time ran out), -1 when nothing could be written.
    int doSendData(unsigned char const* data, unsigned length) override;

private:
    int m_fd = -1;
};

} // namespace dvr

// Opens a terminal device given by path with flags, under a lock file "LCK..<base name>" in
// lockFolder holding the own process id ("%10ld vorelt-bin\n"). A lock file of a live process (or
// one whose process cannot be asked, or whose text is no number above 0) refuses the device; only a
// lock of a process that no longer exists is stale and removed. A failed open removes its own lock.
// The descriptor, or -1 with the reason logged.
int lockAndOpen(char const* device, int flags, std::string const& lockFolder);
// The same in /var/lock.
int lockAndOpen(char const* device, int flags);
