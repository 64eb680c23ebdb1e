// dvr::Device_AlarmSource: the device "alarmsource", which receives alarm texts over UDP or a serial
// line and posts the events its parser makes of them.
#pragma once

#include "devices/device.h"
#include "runtime/request_handler.h"
#include "text/ustring.h"

#include <memory>

class dvrCommand;

namespace dvr {

class AlarmReader;

// While "enable" is on and the source settings name a source and a parser, one reader thread polls
// the UDP socket or the serial port every 10 ms and posts each event the parser completes on the
// process-wide event signal. Broken exactly while no reader runs. A change of "srctype", "udpmode",
// "udpport", "serialport" or "allowedsenders" restarts the reader with the new values; a change of
// "parser" counts at the next start. Datagrams from an address that "allowedsenders" does not list
// (when it lists any) are dropped unread.
//
// Owned by the device container. Threads: the capture decision's thread starts and stops the reader
// (stop waits for the thread to end); the reader thread alone uses its parser, buffer and source.
class Device_AlarmSource : public dvrDevice {
public:
    explicit Device_AlarmSource(dvrCore* core);
    Device_AlarmSource();
    ~Device_AlarmSource() override;

    UString getType() const override { return US("alarmsource"); }
    int numCameraInputs() const override { return 0; }
    void handleCommand(dvrCommand const& command) override;

protected:
    // Makes the parser and the reader and starts its thread; false (broken) when any step fails.
    bool startCapture() override;
    void stopCapture() override;

private:
    dvrCore* const m_core;
    std::unique_ptr<AlarmReader> m_reader;
    RequestHandle m_enableRequest;
    RequestHandle m_brokenRequest;
};

} // namespace dvr
