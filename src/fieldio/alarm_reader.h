// dvr::AlarmReader and its two kinds: the thread of an alarm-text source that polls a UDP socket or
// a serial port and posts the events its parser completes.
#pragma once

#include "runtime/dynamic_buffer.h"
#include "text/ustring.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class dvrSettingSet;
class dvrUDPSocket;

namespace dvr {

class AlarmParser;
class SerialPort;

// One pass every sc_passInterval ms: read what waits (one datagram, or up to sc_serialChunk serial
// bytes), parse it, post the events in record order on this thread. Owned by its device, which runs
// init, then start, and destroys it after stop; the thread alone uses the parser, the buffer and the
// source in between.
class AlarmReader {
public:
    static constexpr int sc_passInterval = 10; // ms

    explicit AlarmReader(std::unique_ptr<AlarmParser> parser);
    // Stops the thread when it runs.
    virtual ~AlarmReader();
    AlarmReader(AlarmReader const&) = delete;
    AlarmReader& operator=(AlarmReader const&) = delete;

    // Opens the source from the settings; false when it cannot be opened.
    virtual bool init(dvrSettingSet const& settings) = 0;
    // Starts the thread; false when it could not be made.
    bool start();
    // Asks the thread to end and waits for it. Harmless when it does not run.
    void stop();

protected:
    // Appends what waits to the buffer: 0 nothing came, 1 bytes of a stream, 2 one whole packet.
    virtual int readData(dvrDynamicBuffer<unsigned char>& buffer) = 0;

private:
    void entry();

    std::unique_ptr<AlarmParser> m_parser;
    std::mutex m_wakeLock;
    std::condition_variable m_wake;
    bool m_stop = false; // guarded by m_wakeLock
    std::thread m_thread;
};

// Datagrams on a UDP port of every local address, broadcast or unicast, from the allowed senders.
class AlarmReader_UDP : public AlarmReader {
public:
    static constexpr unsigned sc_maxDatagram = 65536;

    explicit AlarmReader_UDP(std::unique_ptr<AlarmParser> parser);
    ~AlarmReader_UDP() override;

    // Binds "udpport" (unicast when "udpmode" is "unicast", else broadcast) and takes the addresses
    // of "allowedsenders" (comma-separated; empty: every sender).
    bool init(dvrSettingSet const& settings) override;
    // The bound port, -1 before init.
    int boundPort() const;

protected:
    int readData(dvrDynamicBuffer<unsigned char>& buffer) override;

private:
    bool allowed(std::string host) const;

    std::unique_ptr<dvrUDPSocket> m_socket;
    std::vector<std::string> m_allowedSenders;
};

// A serial line this reader reads; the serial port table owns it and keeps it open.
class AlarmReader_SerialPort : public AlarmReader {
public:
    static constexpr unsigned sc_serialChunk = 1024;

    explicit AlarmReader_SerialPort(std::unique_ptr<AlarmParser> parser);
    ~AlarmReader_SerialPort() override;

    // Opens "serialport".
    bool init(dvrSettingSet const& settings) override;

protected:
    int readData(dvrDynamicBuffer<unsigned char>& buffer) override;

private:
    SerialPort* m_port = nullptr; // owned by the serial port table
};

} // namespace dvr
