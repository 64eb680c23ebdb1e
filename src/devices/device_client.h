// dvrDevice_client: a device that links this recorder to another recorder, and the state of its link.
#pragma once

#include "devices/device.h"
#include "objects/response_handler.h"
#include "playback/record_source.h"
#include "runtime/shared_object.h"
#include "runtime/signal.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

class dvrNetwork;

// One connection to another recorder. FIXME: the recorder protocol client replaces this with the real
// connection (socket, handshake, sessions); until then a connection has its state and a way to send.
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
    // Sends the bytes to the remote recorder as they are; false when they could not be sent. The
    // base has no socket and sends nothing.
    virtual bool sendBytes(std::string const& bytes);
};

// A link to a remote recorder. Settings: "name" (text), "sernr" (int, the remote recorder's serial
// number), "host" (text), "port" (int), "sitenumber" (int, the site of the remote recorder's cameras)
// and "disconnect" (int, not saved: set to non-zero through the announcing setter, it closes the
// link).
//
// While connected, the remote recorder's recordings are one of the core's record sources (location:
// the link's object name).
//
// Requests: a request is a command line sent to the remote recorder and kept in the link's request
// table under an id (counting from 1; 0 is never used) with the handler that receives its answers; a
// standing request (interval 0) stays until it is dropped. The proxies of remote buttons and counters
// keep their "observesettings" requests here and send their console lines with sendMessage.
//
// FIXME: the recorder protocol client completes this class (connecting, handshake, delivering
// answers to the handlers, sending requests again after a reconnection, the remote object list and
// cameras, the login); until then it is the configured link, its request table and the lines it
// sends through the installed connection.
class dvrDevice_client : public dvrDevice {
public:
    // One entry of the request table.
    struct Request {
        dvr::UString text;
        dvrSharedObject<dvrResponseHandler> handler;
        // s between repetitions; 0 for a standing request.
        std::int32_t interval = 0;
    };

    // How the link came to be. Ordinary is the configured link (the "client" type's creator and the
    // LAN search build it so); RoleSwitch is a link over a connection the remote recorder opened to
    // this one and then asked to turn around.
    enum class Mode : std::int32_t { Ordinary = 0, RoleSwitch = 1 };

    // The connection of a link whose connection is being set up: state Connecting, sends nothing.
    static dvrSharedObject<dvrConnection> const s_connectingConnection;

    dvrDevice_client(dvrCore* core, Mode mode);
    ~dvrDevice_client() override;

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
    // Takes over an open link to the remote recorder, on which this recorder is the client side of
    // the protocol; opener is the task that opened it (null: none). The link keeps the socket until
    // it is closed or the device goes.
    //
    // FIXME: the recorder protocol client completes this: its connection and client thread over the
    // socket, the handshake and the link's requests. Until then the socket is held idle.
    void createConnection(dvrSharedObject<dvrNetwork> const& network, void* opener);
    // The record source of the remote recorder's recordings.
    dvrRecordSource getRecordSource() const;
    Mode getMode() const { return m_mode; }

    // The state of the current connection; Disconnected without one.
    dvrConnection::State getConnectionState() const;
    // Sends the text as one command line (CR LF before and after) and answers true while the link is
    // handshaking, connected or resetting; false, nothing sent, otherwise. The text is sent as given:
    // callers make sure it holds no line break of its own.
    bool sendMessage(dvr::UString const& text);
    // Stores a request of the text with a new id and its handler, sends it at once when send is set,
    // and answers the id; 0, nothing stored, while the link is not handshaking, connected or
    // resetting.
    std::uint32_t processRequest(dvrSharedObject<dvrResponseHandler> handler, dvr::UString const& text,
                                 std::int32_t interval, bool send);
    // The lock of the request table: hold it while using what getRequest answers.
    std::recursive_mutex& getRequestsMutex() const { return m_requestsMutex; }
    // The stored request of the id, or null.
    Request const* getRequest(std::uint32_t id) const;
    // Drops the request of the id; nothing when there is none.
    void deleteRequests(std::uint32_t id);

    // Emitted with the new state on every change of the connection's state, on the thread that
    // changed it. The connection (the protocol client) emits it.
    dvr::Signal<dvrConnection::State> connectionStateChanged;

    // True for a link made ad hoc rather than configured; such links are not written to the settings
    // file.
    bool adHoc = false;

private:
    // Drops the connection and deletes the link's cameras; nothing without a connection.
    void closeLink();

    Mode const m_mode;
    mutable std::mutex m_connectionLock; // guards m_connection and m_network
    dvrSharedObject<dvrConnection> m_connection;
    dvrSharedObject<dvrNetwork> m_network;
    mutable std::recursive_mutex m_requestsMutex; // guards the two below
    std::map<std::uint32_t, Request> m_requests;
    std::uint32_t m_lastRequestId = 0;
};
