// dvr::Device_serialPassthrough: the device "serialpassthrough", which joins two serial ports so that
// the equipment on the two lines talks through the recorder, and can record what it receives.
#pragma once

#include "devices/device.h"
#include "runtime/request_handler.h"
#include "runtime/signal.h"
#include "tools/time.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>

namespace dvr {

class SerialPort;

// Every byte that arrives on one port ("port0", "port1": any port text) is sent out on the other, once
// per refresh of the core (about every 100 ms, on the main thread), draining each port in 1024-byte
// reads. With "recorddata" on, what each port receives also goes to "serialpassthrough1.log" and
// "serialpassthrough2.log" in the log folder: a stamp of the ms since recording began ("%lld:\t",
// a line feed before every stamp but a file's first), then " %02X" per byte; a file past
// sc_maxLoggedBytes is closed at the next refresh and started again empty by the next byte.
//
// Broken, passing nothing, while either port cannot be opened ("Failed to open" in its status). The
// ports belong to the serial port table and are never closed here; a port announced or withdrawn
// restarts the device when it concerns it.
//
// Owned by the device container. Threads: refresh on the main thread; capture start and stop on the
// thread that changes the capture state; the port signals on the announcing thread. m_mutex guards
// the ports, files, counters and stamps and is held for a whole refresh; lock order: the capture
// base's lock, m_mutex, then a port's own locks.
class Device_serialPassthrough : public dvrDevice {
public:
    static constexpr unsigned sc_chunk = 1024;
    static constexpr std::uint32_t sc_maxLoggedBytes = 1000000;

    Device_serialPassthrough();
    ~Device_serialPassthrough() override;

    UString getType() const override { return US("serialpassthrough"); }
    int numCameraInputs() const override { return 0; }

    // Stores the setting; a "set" of "port0" or "port1" restarts the device.
    void handleCommand(dvrCommand const& command) override;
    // One pass-through cycle.
    void refresh() override;

    // Where the log files go; the folder of the text log unless a test sets another.
    void setLogFolder(std::string folder);

protected:
    // Opens both ports; their statuses say which failed. Always true.
    bool startCapture() override;
    // Forgets both ports and becomes broken.
    void stopCapture() override;

private:
    void restart();
    void onPortAnnounced(SerialPort* port);
    void onPortDenounced(SerialPort* port);
    void closeLog(std::size_t index);
    void logChunk(std::size_t index, unsigned char const* bytes, int count, dvrTime now);
    void pass(std::size_t from, dvrTime now, bool recording);

    std::recursive_mutex m_mutex;
    std::array<SerialPort*, 2> m_ports{};
    RequestHandle m_brokenRequest;
    RequestHandle m_captureRequest;
    std::array<std::FILE*, 2> m_logFiles{};
    std::array<std::uint32_t, 2> m_loggedBytes{};
    std::optional<dvrTime> m_recordStart;
    std::array<std::optional<std::int64_t>, 2> m_lastStamp;
    std::string m_logFolder;
    MemberSlot<Device_serialPassthrough, SerialPort*> m_portDenouncedSlot{this,
                                                                          &Device_serialPassthrough::onPortDenounced};
    MemberSlot<Device_serialPassthrough, SerialPort*> m_portAnnouncedSlot{this,
                                                                          &Device_serialPassthrough::onPortAnnounced};
};

} // namespace dvr
