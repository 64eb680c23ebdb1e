// dvrDevice_client: a device that links this recorder to another recorder, and the state of its link.
#pragma once

#include "core/device.h"
#include "runtime/shared_object.h"

// One connection to another recorder. FIXME: the recorder protocol client replaces this with the real
// connection (socket, handshake, sessions); until then a connection only has its state.
class dvrConnection {
public:
    virtual ~dvrConnection() = default;

    enum class State : std::int32_t {
        Uninitialized = 0,
        Disconnected = 1,
        Connecting = 2,
        Handshaking = 3,
        Connected = 4,
        Disconnecting = 5,
        Waiting = 6,
        Reconnecting = 7,
        Resetting = 8,
    };

    virtual State getState() const { return State::Uninitialized; }
};

// A link to a remote recorder. Settings: "name" (text), "sernr" (int, the remote recorder's serial
// number), "host" (text), "port" (int), "sitenumber" (int, the site of the remote recorder's cameras)
// and "disconnect" (int, not saved: set through the announcing setter, it closes the link).
//
// FIXME: the recorder protocol client completes this class (connecting, the remote cameras and record
// source, the login); until then it is the configured link without a connection.
class dvrDevice_client : public dvrDevice {
public:
    // How the link came to be. Ordinary is the configured link (the "client" type's creator and the
    // LAN search build it so).
    enum class Mode : std::int32_t { Ordinary = 0 };

    dvrDevice_client(dvrCore* core, Mode mode);
    ~dvrDevice_client() override = default;

    dvr::UString getType() const override;
    void handleCommand(dvrCommand const& command) override;

    // The serial number as received from the remote recorder ("sernr").
    int getServerSerial() const;
    // The current connection; empty when none.
    dvrSharedObject<dvrConnection> getConnection() const;
    Mode getMode() const { return m_mode; }

    // True for a link made ad hoc rather than configured; such links are not written to the settings
    // file.
    bool adHoc = false;

private:
    Mode const m_mode;
};
