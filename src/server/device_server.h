// dvrDevice_server: the recorder protocol server as a device, with its settings and the admission of
// new connections.
#pragma once

#include "devices/device.h"
#include "devices/served_address.h"
#include "network/waiting_connections.h"
#include "runtime/request_handler.h"
#include "runtime/shared_object.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class dvrNetwork;
class dvrServerAccepterThread;
class dvrServerThread;

namespace dvr {
class LoginThrottle;
class Statistic;
} // namespace dvr

// The device of type "server" ("Local server"): while it captures, its accepter listens on the port
// of "port" (9191 by default) and every admitted connection is served by a dvrServerThread.
//
// Settings: "port", "encryptionpolicy" (0 prefer encryption, 1 only encrypted connections; the value
// 2, never encrypt, is refused, since password logins need an encrypted connection and key logins a
// grant from a logged-in administrator, so it would lock every user out), "server_tls_fingerprint",
// "maxconns" (1 to 999), "maxprelogin" (1 to 999), "dropinactive", "broadcastonlan",
// "avoidrecompress", "allowconnectionforwarding", and the status values "connectioncount",
// "connectionlist" and the button "disconnectall", which only the device writes.
//
// Admission bounds the connections that have not logged in yet: "maxprelogin" of them (64 by default)
// in total, and half of that from one address. A connection that has sent nothing waits without
// threads among the silent ones (dvrWaitingConnections) and gets its connection threads with its first
// bytes. A new connection beyond either bound closes one without login: first a silent one (see
// dvrWaitingConnections::closeLeastLikely), then the one with threads quiet longest (by the time of the
// last line received or response started), then one whose first bytes wait; of its own address for the
// address's bound, of all for the total, and of all before it is refused for "maxconns". So a flood
// of connections that never log in churns its own connections, never those of other addresses, and
// someone who connects and logs in promptly gets in. A connection that has gone loginWaitMs without a
// user since it was accepted (or since its user logged out) is closed, by the accepter's pass and by
// the admission. Of those without login, at most maxThreadedBeforeLogin hold threads (half of it from
// one address); a silent one whose first bytes arrive beyond either closes the one with threads quiet
// longest (of its own address for the address's share, of all for the total) once that one has been
// quiet quietBeforeEvictionMs, and is closed itself while they are all younger.
//
// Threads: any thread may send "set" commands; admission runs on the accepter thread. The connection
// lock guards the list and the status settings; the accepter's lock comes before it. Connections are
// stopped (which waits for their threads) with the connection lock held, so nothing a connection does
// on its way out may take that lock.
class dvrDevice_server : public dvrDevice {
public:
    class KeyAuthManager;

    explicit dvrDevice_server(dvrCore* core);
    ~dvrDevice_server() override;

    dvr::UString getType() const override;
    bool isServer() const override { return true; }
    int numCameraInputs() const override { return 0; }
    void handleCommand(dvrCommand const& command) override;

    // Admits a connection just accepted (true: it waits for its first bytes without a thread) or
    // closes it (false). Called by the accepter with its lock held.
    bool acceptClient(dvrSharedObject<dvrNetwork>& connection);
    // Admits a connection handed over from elsewhere, which may already be encrypted (true: its
    // connection threads run) or closes it (false).
    bool attachClient(dvrSharedObject<dvrNetwork>& connection);
    // The accepter's pass: the admitted connections that have sent something get their connection
    // threads; those that hung up without a byte are closed.
    void startWaitingConnections();
    // The descriptors of the admitted connections that have sent nothing yet, for the accepter to
    // wait on. Accepter thread.
    void waitingDescriptors(std::vector<int>& out) const;
    // The accepter's pass: removes every connection when all is true, else those whose loop ended.
    void removeEndedConnections(bool all);

    // The port the accepter listens on while running (the one the system chose for "port" 0); -1
    // when not listening.
    int listeningPort() const;
    // "recorder protocol" and host:port while listening (127.0.0.1 when it binds every address).
    std::vector<dvr::ServedAddress> servedAddresses() const;
    // Test hooks: the host the accepter binds (empty: every address), the PEM credentials the
    // "encrypt" command presents (empty: the recorder's own), and the UDP ports of the LAN discovery
    // answer (the queries' port and the port answers go to). Take effect at the next start.
    void setBindHost(std::string const& host);
    void setTlsCredentialsFile(std::string const& path);
    std::string tlsCredentialsFile() const;
    void setDiscoveryPorts(int listenPort, int answerPort);

    // The number of connections in the list now.
    std::size_t connectionCount() const;
    // The public keys that administrators' connections granted for key logins. Any thread.
    KeyAuthManager& keyAuthManager() { return *m_keyAuth; }

    // "Server thread count": the connections of the last list change.
    static dvr::Statistic& serverThreadCount();

    // How long a connection may stay without a login, in ms of the server clock (serverNowMs).
    static constexpr std::int64_t loginWaitMs = 30000;
    // One address may hold at most this share of "maxprelogin" (at least one connection).
    static constexpr std::size_t preloginShareOfOneAddress = 2;
    // The connections without login one address may hold for the total bound.
    static std::size_t preloginBoundOfOneAddress(std::size_t maxBeforeLogin);
    // Of the connections without login, at most this many hold their connection threads (their first
    // bytes have arrived), and half of it from one address: a crowd that sends a byte and no login
    // costs threads of no more than these.
    static constexpr std::size_t maxThreadedBeforeLogin = 16;
    // How long (ms of serverNowMs) a connection without login that holds threads must have been quiet
    // before a newcomer may close it to take its place.
    static constexpr std::int64_t quietBeforeEvictionMs = 1000;

    // The counts of failed password logins that make further attempts wait, shared by the
    // connections of this device. Any thread.
    dvr::LoginThrottle& loginThrottle() { return *m_loginThrottle; }

protected:
    bool doInit() override;
    bool startCapture() override;
    void stopCapture() override;

private:
    void addSettings();
    // The admission of both kinds; waitForBytes puts the connection among the silent ones.
    bool admit(dvrSharedObject<dvrNetwork>& connection, bool waitForBytes);
    // Stops and destroys the connection; connection lock held.
    void closeConnection(std::list<std::unique_ptr<dvrServerThread>>::iterator entry);
    // Writes the count and list of connections; connection lock held.
    void refreshConnectionStatus();
    void dropMostIdle(std::size_t count);
    // Closes the connections that waited too long for a login; connection lock held. True when one
    // was closed.
    bool dropUnloggedConnections();
    // When bound or more connections without login are open (from host, or from any address when
    // host is null), closes the one quiet longest; connection lock held. True when one was closed.
    bool makeRoomBeforeLogin(std::string const* host, std::size_t bound);
    // Room for one more connection without login with threads (from host, or from any address when
    // host is null) within bound: true when there is room, if need be by closing the one of them quiet
    // longest, once it has been quiet quietBeforeEvictionMs; false when they are all younger.
    // Connection lock held.
    bool makeRoomForThreadsBeforeLogin(std::string const* host, std::size_t bound);
    // The connection without login and with threads quiet longest (from host, all when null);
    // m_connections.end() when none. count grows by how many such there are. Connection lock held.
    std::list<std::unique_ptr<dvrServerThread>>::iterator quietestBeforeLogin(std::string const* host,
                                                                              std::size_t& count);

    std::unique_ptr<dvrServerAccepterThread> m_accepter;
    std::unique_ptr<KeyAuthManager> m_keyAuth;
    std::unique_ptr<dvr::LoginThrottle> m_loginThrottle;
    // The last encryption policy a command set (0 or 1), which a refused value gives way to.
    std::atomic<int> m_encryptionPolicy{0};
    mutable std::mutex m_connectionLock;
    std::list<std::unique_ptr<dvrServerThread>> m_connections; // guarded by m_connectionLock
    // Admitted and silent so far; guarded by m_connectionLock, changed on the accepter's thread only
    // (or once it has ended).
    dvrWaitingConnections m_waiting;
    // A connection without login was closed to make room for a new one, and none admitted since
    // without that: further closings go unlogged. Guarded by m_connectionLock.
    bool m_evictingUnlogged = false;
    dvr::RequestHandle m_captureRequest;
    mutable std::mutex m_optionsLock;
    std::string m_bindHost;           // guarded by m_optionsLock
    std::string m_credentialsFile;    // guarded by m_optionsLock
    int m_discoveryListenPort = 9191; // guarded by m_optionsLock
    int m_discoveryAnswerPort = 9192; // guarded by m_optionsLock
};
