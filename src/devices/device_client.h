// dvrDevice_client: a device that links this recorder to another recorder, and the state of its link.
#pragma once

#include "devices/device.h"
#include "playback/record_source.h"
#include "runtime/shared_object.h"

#include <mutex>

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
// and "disconnect" (int, not saved: set to non-zero through the announcing setter, it closes the
// link).
//
// While connected, the remote recorder's recordings are one of the core's record sources (location:
// the link's object name).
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
    // Installs the connection (empty: none). A link that becomes connected adds its record source to
    // its core (through dvr::deviceServices); one that loses its connection removes it. Without a core
    // only the connection changes.
    void setConnection(dvrSharedObject<dvrConnection> connection);
    // The record source of the remote recorder's recordings.
    dvrRecordSource getRecordSource() const;
    Mode getMode() const { return m_mode; }

    // True for a link made ad hoc rather than configured; such links are not written to the settings
    // file.
    bool adHoc = false;

private:
    // Drops the connection and deletes the link's cameras; nothing without a connection.
    void closeLink();

    Mode const m_mode;
    mutable std::mutex m_connectionLock; // guards m_connection
    dvrSharedObject<dvrConnection> m_connection;
};
