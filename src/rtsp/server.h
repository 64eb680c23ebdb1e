// rtsp::Server: an RTSP 1.0 server on one event loop: OPTIONS, DESCRIBE, SETUP (RTP over UDP unicast
// or interleaved in the TCP connection), PLAY (normal play time or clock ranges, Scale), PAUSE,
// TEARDOWN, GET_PARAMETER and SET_PARAMETER, Digest logins without qop, and client sessions reclaimed
// after a time without sign of life. The stream lookup, the user check and the per-connection and
// per-session objects are hooks for the owner.
//
// What a client may cost is bounded (limits.h): connections that have not logged in are few, cost
// no thread and have a deadline; when room runs out the oldest of them makes way, so that a client
// that logs in promptly always gets in; a few connections are kept for logins that hold none, so
// that logins holding every other connection cannot keep out another. Sessions are bounded per
// connection and per login, belong to the connection (and login) that set them up, and end with it.
#pragma once

#include "rtsp/authentication_database.h"
#include "rtsp/limits.h"
#include "rtsp/media.h"
#include "rtsp/request.h"
#include "rtsp/rtp_sink.h"

#include <netinet/in.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace rtsp {

// Owned by its maker, used on the loop thread of its environment only (its constructor and
// destructor too may run elsewhere while the loop does not run).
class Server {
public:
    class ClientConnection;
    class ClientSession;

    // A listening TCP socket on bindAddress and port (0: any free one; the bound port is written
    // back); -1 when it cannot be bound.
    static int setUpOurSocket(Environment& env, std::uint16_t& port, std::string const& bindAddress = "0.0.0.0");

    // Takes the socket over. auth: null for no logins (not owned).
    Server(Environment& env, int socket, std::uint16_t port, AuthenticationDatabase* auth,
           unsigned reclamationSeconds = 65, Limits const& limits = {});
    virtual ~Server();
    Server(Server const&) = delete;
    Server& operator=(Server const&) = delete;

    Environment& envir() { return m_env; }
    std::uint16_t port() const { return m_port; }
    AuthenticationDatabase* authDatabase() const { return m_auth; }
    Limits const& limits() const { return m_limits; }
    // Open connections (those closing not counted) and client sessions.
    std::size_t clientConnectionCount() const;
    std::size_t clientSessionCount() const { return m_sessions.size(); }

    // Sessions the server keeps by name (taken over); lookupServerMediaSession finds them by default.
    void addServerMediaSession(MediaSession* session);
    void removeServerMediaSession(MediaSession* session);

    // The session of a stream name, or null (the request is then refused with 404, or with the code
    // the lookup gave refuseLookupWith).
    virtual MediaSession* lookupServerMediaSession(std::string const& streamName, bool isFirstLookupInSession);

    // Serves a connection accepted elsewhere (the socket is taken over), as if it had come in on the
    // listening socket; it is admitted as a new connection is (false: refused and closed).
    bool addClientConnection(int socket, sockaddr_in const& address);

    // Ends every client session (each one's destructor runs) and closes every connection.
    void closeAllClientSessions();

protected:
    // After a good Digest login (or, without logins, on every request with an empty name): whether
    // this user may use the server. True by default.
    virtual bool specialClientUserAccessCheck(int socket, sockaddr_in const& address, std::string const& urlSuffix,
                                              std::string const& username);
    virtual ClientConnection* createNewClientConnection(int socket, sockaddr_in const& address);
    virtual ClientSession* createNewClientSession(unsigned sessionId);
    // For a lookup that refuses a stream it has (453: no room for it, 403: not for this user)
    // rather than not knowing it.
    void refuseLookupWith(int code) { m_lookupRefusal = code; }
    // The login of the request being handled (ClientConnection::loginKey), for the lookup.
    std::string const& currentLoginKey() const { return m_currentLogin; }

private:
    friend class ClientConnection;
    friend class ClientSession;

    void incomingConnection();
    // Makes room for one more connection from the address: closes the oldest connection that has not
    // logged in where a cap is reached; false when every connection has logged in and none is free.
    bool admit(sockaddr_in const& address);
    // The connection before login to close first: among those not closing, not logged in and (with
    // sameAddress) from the address, one that has sent no whole request, else the oldest.
    ClientConnection* evictionCandidate(sockaddr_in const* sameAddress) const;
    // Connections closed by the server itself (evicted, past a deadline) are counted, not logged one by
    // one: one line a minute says how many.
    void noteQuietClose();
    void closeConnection(ClientConnection* connection);
    // Open connections logged in, in all and under the key.
    std::size_t loggedInConnections() const;
    std::size_t loggedInConnections(std::string const& key) const;
    // A new session of the connection's login; null when the connection, the login or the server
    // holds its most sessions already.
    ClientSession* openSession(ClientConnection& connection);
    // The session with the id when the connection and its current login set it up; null otherwise.
    ClientSession* sessionOf(ClientConnection const& connection, unsigned id) const;
    void deleteSession(unsigned id, bool now = false);
    // Takes a looked-up session over unless the server keeps it by name already.
    void adopt(MediaSession* session);
    // Deletes a looked-up session marked so that no client session uses.
    void releaseMediaSession(MediaSession* session);
    // The code of a failed lookup (404 unless the lookup said otherwise); resets it.
    int takeLookupRefusal();
    unsigned newSessionId() const;

    Environment& m_env;
    int const m_socket;
    std::uint16_t const m_port;
    AuthenticationDatabase* const m_auth;
    unsigned const m_reclamationSeconds;
    Limits const m_limits;
    std::uint64_t m_nextSerial = 1;
    std::map<ClientConnection*, std::unique_ptr<ClientConnection>> m_connections;
    std::map<unsigned, std::unique_ptr<ClientSession>> m_sessions;
    std::map<std::string, std::size_t> m_sessionsPerLogin;
    std::vector<std::unique_ptr<ClientSession>> m_endedSessions; // deleted at the loop's next pass
    std::map<std::string, std::unique_ptr<MediaSession>> m_named;
    std::vector<std::unique_ptr<MediaSession>> m_looseSessions; // looked up, owned until unreferenced
    int m_lookupRefusal = 0;
    std::string m_currentLogin;
    std::size_t m_quietCloses = 0;
    std::int64_t m_lastQuietLog = 0;
};

} // namespace rtsp

#include "rtsp/client_connection.h"
#include "rtsp/client_session.h"
