// rtsp::Server::ClientConnection: one client's TCP connection to the RTSP server.
#pragma once

#include "rtsp/server.h"

#include <netinet/in.h>

#include <cstdint>
#include <string>

namespace rtsp {

// Reads requests and interleaved frames, writes answers and interleaved RTP. A head longer than
// 8000 bytes, a body over 64 KiB or a client that reads nothing while 8 MiB wait for it ends the
// connection (with a log line). Before its login it has its login deadline; logged in and without a
// session, its idle deadline (limits.h). Owned by the server; loop thread only.
class Server::ClientConnection {
public:
    ClientConnection(Server& server, int socket, sockaddr_in const& address);
    virtual ~ClientConnection();
    ClientConnection(ClientConnection const&) = delete;
    ClientConnection& operator=(ClientConnection const&) = delete;

    Server& server() { return m_server; }
    int socket() const { return m_socket; }
    sockaddr_in const& clientAddress() const { return m_address; }
    std::string clientAddressText() const;
    std::string localAddressText() const;
    // Whether a request of this connection passed the login check, and under which login: "user:"
    // and the name with logins, "address:" and the client's address without.
    bool loggedIn() const { return m_loggedIn; }
    std::string const& loginKey() const { return m_loginKey; }

    // DESCRIBE: answers the SDP of the session that the name preSuffix "/" suffix (or suffix alone
    // when preSuffix is empty) looks up.
    virtual void handleCmd_DESCRIBE(std::string const& urlPreSuffix, std::string const& urlSuffix, Request const& request);

    // Answer helpers for the handlers.
    void sendResponse(Request const& request, int code, std::string const& extraHeaders = {}, std::string const& body = {},
                      std::string const& contentType = {});
    // Interleaved data on a channel; false when the connection has closed or is closing.
    bool sendInterleaved(unsigned char channel, unsigned char const* data, std::size_t size);
    bool closing() const { return m_closing; }

private:
    friend class Server;
    friend class ClientSession;

    void incomingData();
    void flushOutput();
    void handleRequest(Request const& request);
    // True when the request may go on; otherwise the 401 (or 403) is sent.
    bool authenticationOK(Request const& request);
    // The connection counts as logged in under the key from now on, unless the key holds its most
    // connections already (then the 403 is sent).
    bool logIn(Request const& request, std::string const& key);
    // Closes a connection past its login or idle deadline; otherwise waits for the next one.
    void checkDeadline();
    void scheduleDeadline(std::int64_t micros);
    // why: the log line's reason; empty for a close the peer caused or the server counts (quiet).
    void close(std::string const& why, bool quiet = false);
    void writeBytes(std::string const& bytes);

    Server& m_server;
    int const m_socket;
    sockaddr_in const m_address;
    std::uint64_t const m_serial;        // order of acceptance
    std::int64_t m_lastRequestAt;        // steady microseconds
    std::string m_input;
    std::string m_output;
    bool m_watchingWrite = false;
    bool m_closing = false;
    bool m_sentRequest = false;
    bool m_loggedIn = false;
    std::string m_loginKey;
    std::string m_nonce;
    std::size_t m_sessions = 0;
    Scheduler::TaskToken m_deadlineTask = 0;
};

} // namespace rtsp
