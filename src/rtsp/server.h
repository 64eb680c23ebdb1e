// rtsp::Server: an RTSP 1.0 server on one event loop: OPTIONS, DESCRIBE, SETUP (RTP over UDP unicast
// or interleaved in the TCP connection), PLAY (normal play time or clock ranges, Scale), PAUSE,
// TEARDOWN, GET_PARAMETER and SET_PARAMETER, Digest logins without qop, and client sessions reclaimed
// after a time without sign of life. The stream lookup, the user check and the per-connection and
// per-session objects are hooks for the owner.
#pragma once

#include "rtsp/media.h"
#include "rtsp/rtp_sink.h"

#include <netinet/in.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace rtsp {

// The realm of Digest logins when the owner names none.
inline constexpr char defaultRealm[] = "Vorelt RTSP Server";

// Who may log in: per user only MD5(user ":" realm ":" password), the part of a Digest check that
// depends on the password, never the password itself. A derived database may answer from elsewhere.
class AuthenticationDatabase {
public:
    explicit AuthenticationDatabase(std::string realm = {});
    virtual ~AuthenticationDatabase() = default;

    std::string const& realm() const { return m_realm; }
    void addUserRecord(std::string const& user, std::string const& password);
    void removeUserRecord(std::string const& user);
    // The user's MD5(user:realm:password) in lower-case hex; none for an unknown user.
    virtual std::optional<std::string> lookupHa1(std::string const& user);

    static std::string md5Hex(std::string const& text);

private:
    std::string const m_realm;
    std::map<std::string, std::string> m_ha1;
};

// One parsed request: method, URL, headers (names compared without case) and body.
struct Request {
    std::string method;
    std::string url;
    std::string version;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string header(std::string const& name) const;
    // The URL's path without its leading "/": the part before its last "/" and the part after it.
    std::string urlPreSuffix;
    std::string urlSuffix;
};

// Parses one request head (up to and without the empty line): false when it is not a request line
// and header lines.
bool parseRequestHead(std::string const& head, Request& request);

class Server {
public:
    class ClientConnection;
    class ClientSession;

    // A listening TCP socket on bindAddress and port (0: any free one; the bound port is written
    // back); -1 when it cannot be bound.
    static int setUpOurSocket(Environment& env, std::uint16_t& port, std::string const& bindAddress = "0.0.0.0");

    // Takes the socket over. auth: null for no logins (not owned).
    Server(Environment& env, int socket, std::uint16_t port, AuthenticationDatabase* auth,
           unsigned reclamationSeconds = 65);
    virtual ~Server();
    Server(Server const&) = delete;
    Server& operator=(Server const&) = delete;

    Environment& envir() { return m_env; }
    std::uint16_t port() const { return m_port; }
    AuthenticationDatabase* authDatabase() const { return m_auth; }
    std::size_t clientConnectionCount() const { return m_connections.size(); }
    std::size_t clientSessionCount() const { return m_sessions.size(); }

    // Sessions the server keeps by name (taken over); lookupServerMediaSession finds them by default.
    void addServerMediaSession(MediaSession* session);
    void removeServerMediaSession(MediaSession* session);

    // The session of a stream name, or null (the request is then refused with 404).
    virtual MediaSession* lookupServerMediaSession(std::string const& streamName, bool isFirstLookupInSession);

    // Serves a connection accepted elsewhere (the socket is taken over), as if it had come in on the
    // listening socket.
    void addClientConnection(int socket, sockaddr_in const& address);

    // Ends every client session (each one's destructor runs) and closes every connection.
    void closeAllClientSessions();

protected:
    // After a good Digest login: whether this user may have this stream. True by default.
    virtual bool specialClientUserAccessCheck(int socket, sockaddr_in const& address, std::string const& urlSuffix,
                                              std::string const& username);
    virtual ClientConnection* createNewClientConnection(int socket, sockaddr_in const& address);
    virtual ClientSession* createNewClientSession(unsigned sessionId);

private:
    friend class ClientConnection;
    friend class ClientSession;

    void incomingConnection();
    void closeConnection(ClientConnection* connection);
    void deleteSession(unsigned id, bool now = false);
    // Takes a looked-up session over unless the server keeps it by name already.
    void adopt(MediaSession* session);
    // Deletes a looked-up session marked so that no client session uses.
    void releaseMediaSession(MediaSession* session);
    unsigned newSessionId() const;

    Environment& m_env;
    int const m_socket;
    std::uint16_t const m_port;
    AuthenticationDatabase* const m_auth;
    unsigned const m_reclamationSeconds;
    std::map<ClientConnection*, std::unique_ptr<ClientConnection>> m_connections;
    std::map<unsigned, std::unique_ptr<ClientSession>> m_sessions;
    std::vector<std::unique_ptr<ClientSession>> m_endedSessions; // deleted at the loop's next pass
    std::map<std::string, std::unique_ptr<MediaSession>> m_named;
    std::vector<std::unique_ptr<MediaSession>> m_looseSessions; // looked up, owned until unreferenced
};

// One client's TCP connection: reads requests and interleaved frames, writes answers and interleaved
// RTP. A head longer than 8000 bytes, a body over 64 KiB or a client that reads nothing while 8 MiB
// wait for it ends the connection (with a log line).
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
    // True when the request may go on; otherwise the 401 is sent.
    bool authenticationOK(Request const& request);
    void close(std::string const& why);
    void writeBytes(std::string const& bytes);

    Server& m_server;
    int const m_socket;
    sockaddr_in const m_address;
    std::string m_input;
    std::string m_output;
    bool m_watchingWrite = false;
    bool m_closing = false;
    std::string m_nonce;
    std::string m_user;
};

// One RTSP session: the streams set up with SETUP, played, paused and torn down.
class Server::ClientSession {
public:
    ClientSession(Server& server, unsigned sessionId);
    virtual ~ClientSession();
    ClientSession(ClientSession const&) = delete;
    ClientSession& operator=(ClientSession const&) = delete;

    unsigned sessionId() const { return m_id; }
    Server& server() { return m_server; }
    MediaSession* mediaSession() const { return m_media; }

    // SETUP of one track: the session looked up by preSuffix with the track suffix, else by preSuffix
    // "/" suffix with its first track not yet set up.
    virtual void handleCmd_SETUP(ClientConnection& connection, std::string const& urlPreSuffix,
                                 std::string const& urlSuffix, Request const& request);
    void handleCmd_PLAY(ClientConnection& connection, Request const& request);
    void handleCmd_PAUSE(ClientConnection& connection, Request const& request);
    void handleCmd_GET_PARAMETER(ClientConnection& connection, Request const& request);
    bool hasStreams() const { return !m_streams.empty(); }
    // A sign of life: the reclamation starts anew.
    void noteLiveness();
    // Whether a stream of this session travels through the connection.
    bool usesConnection(ClientConnection const* connection) const;
    // Interleaved RTCP from the client on a channel.
    void incomingInterleaved(unsigned char channel);

private:
    friend class Server;
    struct Stream;
    class UdpDestination;
    class TcpDestination;

    void checkLiveness();
    void stopStreams();
    void forgetConnection(ClientConnection const* connection);

    Server& m_server;
    unsigned const m_id;
    MediaSession* m_media = nullptr;
    std::vector<std::unique_ptr<Stream>> m_streams;
    std::int64_t m_lastLiveness = 0;
    Scheduler::TaskToken m_reclaimTask = 0;
};

} // namespace rtsp
