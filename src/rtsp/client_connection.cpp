// The RTSP server's client connections: reading requests, logins, deadlines and answers.
#include "rtsp/client_connection.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace rtsp {

namespace {

// Counts the head without the blank line that ends it.
constexpr std::size_t maxHeadBytes = 8000;
constexpr std::size_t maxBodyBytes = 64u << 10;
// Bounds the memory one slow reader can hold; writeBytes closes the connection beyond it.
constexpr std::size_t maxPendingOutput = 8u << 20;

// Returns a complete header line with its line end, so that sendResponse can put it straight
// between other headers.
std::string dateHeader()
{
    char text[64];
    std::time_t const now = std::time(nullptr);
    std::tm fields{};
    gmtime_r(&now, &fields);
    std::strftime(text, sizeof text, "Date: %a, %b %d %Y %H:%M:%S GMT\r\n", &fields);
    return text;
}

std::string addressText(sockaddr_in const& address)
{
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    return text;
}

} // namespace

// The read handler and the deadline both capture this, so they must be gone before the object is;
// the destructor sees to that. The first deadline is the one for logging in.
Server::ClientConnection::ClientConnection(Server& server, int socket, sockaddr_in const& address)
    : m_server(server), m_socket(socket), m_address(address), m_serial(server.m_nextSerial++),
      m_lastRequestAt(steadyMicros())
{
    m_server.envir().taskScheduler().setBackgroundHandling(m_socket, Scheduler::Readable, [this] { incomingData(); });
    scheduleDeadline(m_server.m_limits.loginDeadlineMicros);
}

Server::ClientConnection::~ClientConnection()
{
    // The handler goes before the socket is closed: the system may give the same descriptor number
    // to the next socket opened, which would then meet a stale handler.
    Scheduler& scheduler = m_server.envir().taskScheduler();
    scheduler.unscheduleDelayedTask(m_deadlineTask);
    scheduler.disableBackgroundHandling(m_socket);
    ::close(m_socket);
}

std::string Server::ClientConnection::clientAddressText() const
{
    return addressText(m_address);
}

std::string Server::ClientConnection::localAddressText() const
{
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (::getsockname(m_socket, reinterpret_cast<sockaddr*>(&local), &length) != 0)
        return "0.0.0.0";
    return addressText(local);
}

void Server::ClientConnection::scheduleDeadline(std::int64_t micros)
{
    Scheduler& scheduler = m_server.envir().taskScheduler();
    // One deadline per connection: the pending one is dropped before its token is overwritten, or
    // it could no longer be cancelled.
    scheduler.unscheduleDelayedTask(m_deadlineTask);
    m_deadlineTask = scheduler.scheduleDelayedTask(micros, [this] { checkDeadline(); });
}

void Server::ClientConnection::checkDeadline()
{
    // The task that called this has run, so its token must not be cancelled later.
    m_deadlineTask = 0;
    if (m_closing)
        return;
    // Requests alone do not help here: a connection still without a login when its first deadline
    // comes is closed, however much it has sent.
    if (!m_loggedIn) {
        close({}, true);
        return;
    }
    std::int64_t const idle = m_server.m_limits.idleDeadlineMicros;
    std::int64_t const quiet = steadyMicros() - m_lastRequestAt;
    if (m_sessions == 0 && quiet >= idle) {
        close({}, true);
        return;
    }
    // With an idle limit of 60 s and the last request 45 s ago, the next check comes in 15 s.
    // While the connection has sessions it is not idle, and the check merely returns after a full
    // period.
    scheduleDeadline(m_sessions == 0 ? idle - quiet : idle);
}

// Stops the events and hands the connection to the server. Callers go on to read m_closing once
// this returns, as sendInterleaved and the loop in incomingData do, so they rely on
// closeConnection to set it and to leave the object alive until they have returned.
void Server::ClientConnection::close(std::string const& why, bool quiet)
{
    if (m_closing)
        return;
    if (quiet)
        m_server.noteQuietClose();
    else if (!why.empty())
        m_server.envir().log("connection from " + clientAddressText() + " closed: " + why);
    m_server.envir().taskScheduler().disableBackgroundHandling(m_socket);
    m_server.envir().taskScheduler().unscheduleDelayedTask(m_deadlineTask);
    m_server.closeConnection(this);
}

// Sends at once when nothing is waiting and queues what the socket does not take. With output
// already queued, new bytes must go behind it, or responses and frames would reach the client out
// of order.
void Server::ClientConnection::writeBytes(std::string const& bytes)
{
    if (m_closing)
        return;
    if (m_output.empty()) {
        ssize_t const sent = ::send(m_socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent == static_cast<ssize_t>(bytes.size()))
            return;
        if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            close({});
            return;
        }
        // Queues the unsent rest: of 1500 bytes with 1000 taken, the last 500. After EAGAIN
        // nothing was taken and all of it is queued.
        m_output.append(bytes, sent < 0 ? 0 : static_cast<std::size_t>(sent), std::string::npos);
    } else {
        m_output += bytes;
    }
    if (m_output.size() > maxPendingOutput) {
        close("the client takes nothing of what is sent");
        return;
    }
    // Writability is watched just while output waits, since an idle socket is nearly always
    // writable and would keep waking the loop. The handler does not learn which event fired, so it
    // tries both directions; the read may find nothing, which incomingData accepts as EAGAIN. This
    // needs a non-blocking socket.
    if (!m_watchingWrite) {
        m_watchingWrite = true;
        m_server.envir().taskScheduler().setBackgroundHandling(m_socket, Scheduler::Readable | Scheduler::Writable,
                                                               [this] {
                                                                   flushOutput();
                                                                   if (!m_closing)
                                                                       incomingData();
                                                               });
    }
}

void Server::ClientConnection::flushOutput()
{
    // Sends until the queue is empty or the socket is full. In the second case the write handler
    // stays set and calls this again.
    while (!m_output.empty() && !m_closing) {
        ssize_t const sent = ::send(m_socket, m_output.data(), m_output.size(), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                close({});
            return;
        }
        m_output.erase(0, static_cast<std::size_t>(sent));
    }
    // All is sent, so the handler goes back to reading alone. Clearing m_watchingWrite lets
    // writeBytes set the combined handler again the next time output is left over.
    if (m_output.empty() && m_watchingWrite && !m_closing) {
        m_watchingWrite = false;
        m_server.envir().taskScheduler().setBackgroundHandling(m_socket, Scheduler::Readable,
                                                               [this] { incomingData(); });
    }
}

bool Server::ClientConnection::sendInterleaved(unsigned char channel, unsigned char const* data, std::size_t size)
{
    // The length field of a frame has 16 bits, so a larger payload cannot be framed.
    if (m_closing || size > 0xffff)
        return false;
    // Frame: '$', the channel, the length with its high byte first, then the payload. 1400 bytes
    // are 0x0578, so the length bytes are 05 and 78. Head and payload go out in one writeBytes
    // call, so no response can land between them.
    std::string frame(4 + size, '\0');
    frame[0] = '$';
    frame[1] = static_cast<char>(channel);
    frame[2] = static_cast<char>(size >> 8);
    frame[3] = static_cast<char>(size & 0xff);
    std::memcpy(&frame[4], data, size);
    writeBytes(frame);
    return !m_closing;
}

// Reads once per call, then works through whatever complete frames and requests m_input holds;
// several may have come in one read. An incomplete one stays in m_input until more bytes arrive.
void Server::ClientConnection::incomingData()
{
    if (m_closing)
        return;
    char buffer[16384];
    ssize_t const count = ::recv(m_socket, buffer, sizeof buffer, 0);
    // Zero means that the client has closed its side. The errors left out here just mean that
    // there is nothing to read now.
    if (count == 0 || (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        close({});
        return;
    }
    if (count < 0)
        return;
    m_input.append(buffer, static_cast<std::size_t>(count));
    // Handling a request can close the connection, for example when its response cannot be sent,
    // so m_closing is checked before each further message.
    while (!m_input.empty() && !m_closing) {
        if (m_input[0] == '$') {
            // Interleaved data from the client: RTCP reports on odd channels are signs of life.
            if (m_input.size() < 4)
                return;
            // The casts keep a byte above 0x7f from being extended as a negative number. Length
            // bytes 05 and 78 give 1400, and the frame is complete at 1404 bytes.
            std::size_t const length =
                (static_cast<unsigned char>(m_input[2]) << 8) | static_cast<unsigned char>(m_input[3]);
            if (m_input.size() < 4 + length)
                return;
            unsigned char const channel = static_cast<unsigned char>(m_input[1]);
            m_input.erase(0, 4 + length);
            // The payload is dropped unread; the channel number is enough to tell which session is
            // alive. The loop walks the server's session map, so incomingInterleaved must not add
            // or delete sessions.
            if (m_sessions > 0)
                for (auto& [id, session] : m_server.m_sessions)
                    if (session->connection() == this)
                        session->incomingInterleaved(channel);
            continue;
        }
        std::size_t const headEnd = m_input.find("\r\n\r\n");
        // Limits a head whose end never comes. The check below covers one whose end arrived in the
        // same read that took it over the limit.
        if (headEnd == std::string::npos) {
            if (m_input.size() > maxHeadBytes)
                close("request head longer than 8000 bytes");
            return;
        }
        if (headEnd > maxHeadBytes) {
            close("request head longer than 8000 bytes");
            return;
        }
        Request request;
        if (!parseRequestHead(m_input.substr(0, headEnd), request)) {
            close("malformed request");
            return;
        }
        std::size_t bodyLength = 0;
        // No header means no body. The number must take up the whole value: for "12x" end stops at
        // the x and the connection is closed. A value too big for strtoul comes back as its
        // maximum and fails the size test.
        if (std::string const length = request.header("Content-Length"); !length.empty()) {
            char* end = nullptr;
            unsigned long const value = std::strtoul(length.c_str(), &end, 10);
            if (end == length.c_str() || *end != '\0' || value > maxBodyBytes) {
                close("request body too long or its length unreadable");
                return;
            }
            bodyLength = value;
        }
        // The body is still on its way. Nothing is removed yet, so the head is parsed again on the
        // next read.
        if (m_input.size() < headEnd + 4 + bodyLength)
            return;
        request.body = m_input.substr(headEnd + 4, bodyLength);
        // Removed before the request is handled, so the loop goes on with the next message. With
        // headEnd 120 and a body of 30 bytes this takes 154: the head, the four bytes of its end
        // and the body.
        m_input.erase(0, headEnd + 4 + bodyLength);
        // Set for any request that could be parsed, including one that is then refused.
        m_sentRequest = true;
        handleRequest(request);
    }
}

// Builds the whole answer and sends it in one write. extraHeaders must be complete lines, each
// with its \r\n, because nothing is added between them and what follows.
void Server::ClientConnection::sendResponse(Request const& request, int code, std::string const& extraHeaders,
                                            std::string const& body, std::string const& contentType)
{
    std::string text = "RTSP/1.0 " + std::to_string(code) + " " + reasonPhrase(code) +
                       "\r\nCSeq: " + request.header("CSeq") + "\r\n" + dateHeader() + extraHeaders;
    // A content type without a body still gets a length of 0, so the client does not wait for
    // more.
    if (!body.empty() || !contentType.empty()) {
        if (!contentType.empty())
            text += "Content-Type: " + contentType + "\r\n";
        text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    }
    text += "\r\n" + body;
    writeBytes(text);
}

bool Server::ClientConnection::logIn(Request const& request, std::string const& key)
{
    // Later requests under the same login pass without being counted again; a change of login on
    // the same connection goes through the limits.
    if (m_loggedIn && m_loginKey == key)
        return true;
    // The connections kept beyond the server's logged-in ones are for logins that hold none yet.
    Limits const& limits = m_server.m_limits;
    std::size_t const ofLogin = m_server.loggedInConnections(key);
    std::size_t const all = m_server.loggedInConnections();
    // Say the limits are 100 connections, 10 kept and 4 per login. Up to 99 logged in, a login may
    // have 4 connections. From 100 on, one that holds a connection gets the 403, while one that
    // holds none is let in until the total is 110.
    if (ofLogin >= limits.connectionsPerLogin || all >= limits.connections + limits.connectionsKeptForNewLogins ||
        (all >= limits.connections && ofLogin > 0)) {
        sendResponse(request, 403);
        return false;
    }
    m_loggedIn = true;
    m_loginKey = key;
    return true;
}

// With a database, the first request finds m_nonce empty, so digestUser names nobody and the
// client gets a 401 with a fresh nonce. Its repeated request is checked against that nonce, which
// stays in use for the connection until a check fails.
bool Server::ClientConnection::authenticationOK(Request const& request)
{
    AuthenticationDatabase* const auth = m_server.m_auth;
    // Without a database there are no users: the access check gets an empty name, and connections
    // are counted by client address instead.
    if (auth == nullptr) {
        if (!m_server.specialClientUserAccessCheck(m_socket, m_address, request.urlSuffix, std::string())) {
            sendResponse(request, 403);
            return false;
        }
        return logIn(request, "address:" + clientAddressText());
    }
    if (std::optional<std::string> const user = digestUser(*auth, m_nonce, request);
        user && m_server.specialClientUserAccessCheck(m_socket, m_address, request.urlSuffix, *user))
        return logIn(request, "user:" + *user);
    // Also reached when the password was right but the access check refused the user for this
    // path. The old nonce is replaced, so answers made from it no longer match.
    m_nonce = newNonce();
    sendResponse(request, 401,
                 "WWW-Authenticate: Digest realm=\"" + auth->realm() + "\", nonce=\"" + m_nonce + "\"\r\n");
    return false;
}

void Server::ClientConnection::handleCmd_DESCRIBE(std::string const& urlPreSuffix, std::string const& urlSuffix,
                                                  Request const& request)
{
    std::string const name = urlPreSuffix.empty() ? urlSuffix : urlPreSuffix + "/" + urlSuffix;
    MediaSession* const session = m_server.lookupServerMediaSession(name, true);
    if (session == nullptr) {
        sendResponse(request, m_server.takeLookupRefusal());
        return;
    }
    // The lookup may have built the session for this request alone. It is used between adopt and
    // releaseMediaSession and must not be touched after the latter.
    m_server.adopt(session);
    std::string const sdp = session->generateSDPDescription(localAddressText());
    // The base has to end in a slash, or a client resolving a relative track URL would replace the
    // last part of the path instead of adding to it.
    std::string base = request.url;
    if (base.empty() || base.back() != '/')
        base += "/";
    sendResponse(request, 200, "Content-Base: " + base + "\r\n", sdp, "application/sdp");
    m_server.releaseMediaSession(session);
}

// The order decides what a client can do without a login: a missing CSeq, OPTIONS and unknown
// methods are answered first, and what follows needs authenticationOK, which has sent its own
// answer when it returns false.
void Server::ClientConnection::handleRequest(Request const& request)
{
    if (request.header("CSeq").empty()) {
        sendResponse(request, 400);
        return;
    }
    if (request.method == "OPTIONS") {
        sendResponse(request, 200,
                     "Public: OPTIONS, DESCRIBE, SETUP, TEARDOWN, PLAY, PAUSE, GET_PARAMETER, SET_PARAMETER\r\n");
        return;
    }
    static char const* const known[] = {"DESCRIBE", "SETUP",         "PLAY",         "PAUSE",
                                        "TEARDOWN", "GET_PARAMETER", "SET_PARAMETER"};
    if (std::none_of(std::begin(known), std::end(known), [&](char const* m) { return request.method == m; })) {
        sendResponse(request, 405,
                     "Allow: OPTIONS, DESCRIBE, SETUP, TEARDOWN, PLAY, PAUSE, GET_PARAMETER, SET_PARAMETER\r\n");
        return;
    }
    if (!authenticationOK(request))
        return;
    // Set after the login check, so OPTIONS and refused requests do not put off the idle deadline.
    m_lastRequestAt = steadyMicros();
    // Set before any handler runs, as the server is shared by all connections and would otherwise
    // still hold the login of an earlier request.
    m_server.m_currentLogin = m_loginKey;
    if (request.method == "DESCRIBE") {
        handleCmd_DESCRIBE(request.urlPreSuffix, request.urlSuffix, request);
        return;
    }
    std::string sessionText = request.header("Session");
    // Cuts off parameters such as ";timeout=65". Without a semicolon find gives npos, and the
    // whole text stays.
    sessionText = sessionText.substr(0, sessionText.find(';'));
    ClientSession* session = nullptr;
    if (!sessionText.empty()) {
        // Only the connection and the login that set a session up reach it; for anyone else it does
        // not exist.
        char* end = nullptr;
        // The id is read as hex: "1A2B" is 6699. The bound matters where unsigned long has 64
        // bits: without it, 100000001 would be cut to 1 by the cast and could name another
        // session.
        unsigned long const id = std::strtoul(sessionText.c_str(), &end, 16);
        session = end != sessionText.c_str() && *end == '\0' && id <= 0xffffffffUL
                      ? m_server.sessionOf(*this, static_cast<unsigned>(id))
                      : nullptr;
        if (session == nullptr) {
            sendResponse(request, 454);
            return;
        }
        // Any request that names its session counts as a sign of life, whatever its method.
        session->noteLiveness();
    }
    if (request.method == "SETUP") {
        // A SETUP without a Session header opens a new session; one with it adds a stream to the
        // session found above.
        bool const fresh = session == nullptr;
        if (fresh) {
            session = m_server.openSession(*this);
            if (session == nullptr) {
                sendResponse(request, 453);
                return;
            }
        }
        session->handleCmd_SETUP(*this, request.urlPreSuffix, request.urlSuffix, request);
        // A new session whose first SETUP failed is gone again.
        if (fresh && !session->hasStreams())
            m_server.deleteSession(session->sessionId());
        return;
    }
    if (session == nullptr) {
        // Keep-alive without a session, or a session command without one.
        sendResponse(request, request.method == "GET_PARAMETER" || request.method == "SET_PARAMETER" ? 200 : 454);
        return;
    }
    if (request.method == "PLAY")
        session->handleCmd_PLAY(*this, request);
    else if (request.method == "PAUSE")
        session->handleCmd_PAUSE(*this, request);
    else if (request.method == "TEARDOWN") {
        // Answered first, because the session must not be used once deleteSession has been called.
        sendResponse(request, 200, "Session: " + sessionIdText(session->sessionId()) + "\r\n");
        m_server.deleteSession(session->sessionId());
    } else
        session->handleCmd_GET_PARAMETER(*this, request);
}

} // namespace rtsp
