// dvrDevice_modbus: the device "modbus", which shows the discrete inputs and coils of one Modbus TCP
// unit as its digital inputs and outputs.
#pragma once

#include "devices/device.h"
#include "devices/digital_io.h"
#include "text/ustring.h"
#include "tools/time.h"

#include <atomic>
#include <cstdint>

class dvrCommand;
struct _modbus;

// One input register as readInputRegister read it.
struct ModbusRegisterValue {
    std::uint16_t value = 0; // 0 when it was not read
    bool valid = false;      // true only when the request succeeded
    dvrTime time;            // taken just before the request (also when none was made)
};

// Rules and console lines switch the outputs and read the inputs through the cached digital I/O; a
// poll every 100 ms while the device captures writes the outputs when they changed (Modbus
// function 15 at "outputaddr") and reads the inputs (function 2 at "inputaddr"), notifying
// DVR_NOTIFY_CHANGED (no data) when an input changed. The cache holds logical states; "invertinputs"
// and "invertoutputs" apply on the wire only. "connectionstate" and "lasterror" show the connection
// and the library's text for the poll's last error number; any error makes the next poll connect
// again. Counts are taken as 0 to sc_maxBits whatever "inputcount" and "outputcount" hold.
//
// Capture is requested for the device's whole life. Owned by the device container. Threads: polls
// run one at a time on the core's scheduler workers and alone use the library context; handleCommand
// and reconnect run on any thread and touch only the atomic flags.
class dvrDevice_modbus : public dvrDevice, public dvr::CachedDigitalIO {
public:
    static constexpr unsigned sc_maxBits = 32;

    dvrDevice_modbus();
    ~dvrDevice_modbus() override;

    dvr::UString getType() const override { return dvr::US("modbus"); }
    int numCameraInputs() const override { return 0; }
    unsigned numDIOInputs() const override;
    unsigned numDIOOutputs() const override;

    // Stores the setting; "host", "port" and "unitid" also make the next poll connect again.
    void handleCommand(dvrCommand const& command) override;

    // One exchange with the unit (connecting first when needed). The DIO task's worker only.
    void updateDIO() override;

    // Reads the input register at the zero-based address over the current connection; without one,
    // makes no request. A failed read leaves errno set, so the poll's end reconnects.
    ModbusRegisterValue readInputRegister(int address);

    bool isModbusOk() const { return m_context != nullptr; }
    void reconnect() { m_reconnect = true; }

protected:
    bool startCapture() override;
    void stopCapture() override;

    // Called at the end of every poll that has a connection and read its inputs. Nothing here.
    virtual void readInputRegisters() {}

private:
    class ErrnoViewer;

    // Frees the library context, when there is one.
    void dropContext();
    // Writes a status setting without disturbing the poll's errno.
    void setStatus(dvr::UString const& name, dvr::UString const& text);
    // Connects; false when the poll ends here.
    bool connect();
    void writeOutputs();
    // False when the read failed.
    bool readInputs();

    _modbus* m_context = nullptr; // the poll's (and destruction's) only
    std::atomic<bool> m_reconnect = false;
    // The last write of the outputs failed: send the current outputs again, changed or not.
    std::atomic<bool> m_resendOutputs = false;
    dvr::RequestHandle m_captureRequest;
};
