// dvrEventSerialInput: the serial port whose text lines become events.
#pragma once

#include <string>

class dvrSettingSet;

namespace dvr {
class SerialPort;
}

// The event serial port of the core (dvrCore), which owns it: opened once near the end of the
// start-up, read on every main-loop pass, forgotten in the shut-down (the serial port table keeps the
// port open). Main thread only; no lock.
class dvrEventSerialInput {
public:
    dvrEventSerialInput();
    ~dvrEventSerialInput();
    dvrEventSerialInput(dvrEventSerialInput const&) = delete;
    dvrEventSerialInput& operator=(dvrEventSerialInput const&) = delete;

    // Opens the port named by the setting "eventserialport" of the settings (none: nothing) when none
    // is open; true when a port is open afterwards.
    bool open(dvrSettingSet* settings);
    // Reads the waiting bytes of the open port (nothing without one) and posts each ended line as a
    // plain text event; the text of an unended line waits for the next read.
    void poll();
    void close();

private:
    dvr::SerialPort* port = nullptr; // null until opened; the serial port table owns it
    std::string pending;             // text not yet ended by a line break
};
