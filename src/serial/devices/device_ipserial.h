// dvr::Device_ipserial: the device "ipserial", a serial server on the network whose line the rest of
// the system uses as a serial port by the device's name.
#pragma once

#include "fieldio/generic_ip_client.h"
#include "serial/serial_port.h"

namespace dvr {

// A generic TCP client (its settings, connector and reconnection; TCP port 4001 unless set) that is
// also a serial port: bytes pass unchanged through the connection, with no framing, negotiation,
// speed or parity. Announced under its object name once initialised, whether or not connected, and
// denounced before it goes. With no connection writes answer 0 and reads 0; a transfer that finds the
// connection broken restarts capture, so connecting begins again.
//
// Owned by the device container. Threads: as the generic client; transfers come from any thread,
// serialised by the port's send and receive locks, and fetch the connection as a counted handle for
// each call.
class Device_ipserial : public Device_genericIPClient, public SerialPort {
public:
    static constexpr int sc_defaultPort = 4001;

    Device_ipserial();
    ~Device_ipserial() override;

    UString getType() const override { return US("ipserial"); }
    // The device object's name (its UUID), the port text users store.
    UString getName() const override { return dvrObject::getName(); }
    UString getPortLabel() const override { return getLabel(); }

protected:
    bool doInit() override;
    // Sends every byte with the device as abort checker: the count, 0 when nothing went out.
    int doSendData(unsigned char const* data, unsigned length) override;
    // What has arrived, without waiting: the count, 0 when nothing or no connection.
    int doRecvData(unsigned char* buffer, unsigned size) override;

private:
    // Stops capture and lets it start again on the calling thread.
    void restart();
};

} // namespace dvr
