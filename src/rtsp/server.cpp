// The RTSP server: connections, requests, logins, client sessions and their streams.
#include "rtsp/server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <botan/hash.h>
#include <botan/hex.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>

namespace rtsp {

namespace {

constexpr std::size_t maxHeadBytes = 8000;
constexpr std::size_t maxBodyBytes = 64u << 10;
constexpr std::size_t maxPendingOutput = 8u << 20;

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string trim(std::string const& text)
{
    std::size_t const first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    std::size_t const last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::string reason(int code)
{
    switch (code) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Stream Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Request Entity Too Large";
    case 454: return "Session Not Found";
    case 455: return "Method Not Valid in This State";
    case 459: return "Aggregate Operation Not Allowed";
    case 461: return "Unsupported Transport";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    default: return "Error";
    }
}

std::string dateHeader()
{
    char text[64];
    std::time_t const now = std::time(nullptr);
    std::tm fields{};
    gmtime_r(&now, &fields);
    std::strftime(text, sizeof text, "Date: %a, %b %d %Y %H:%M:%S GMT\r\n", &fields);
    return text;
}

std::string randomHex(unsigned bytes)
{
    static std::mutex lock;
    static std::mt19937_64 engine{std::random_device{}()};
    std::lock_guard<std::mutex> const guard(lock);
    std::string text;
    char digits[3];
    for (unsigned i = 0; i < bytes; ++i) {
        std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned>(engine() & 0xff));
        text += digits;
    }
    return text;
}

bool equalInConstantTime(std::string const& a, std::string const& b)
{
    unsigned char difference = a.size() == b.size() ? 0 : 1;
    for (std::size_t i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ (i < b.size() ? b[i] : 0));
    return difference == 0;
}

// The key="value" (or key=value) pairs of a Digest header after its scheme.
std::map<std::string, std::string> digestFields(std::string const& text)
{
    std::map<std::string, std::string> fields;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == ','))
            ++i;
        std::size_t const equals = text.find('=', i);
        if (equals == std::string::npos)
            break;
        std::string const key = lower(trim(text.substr(i, equals - i)));
        i = equals + 1;
        std::string value;
        if (i < text.size() && text[i] == '"') {
            std::size_t const close = text.find('"', i + 1);
            if (close == std::string::npos)
                break;
            value = text.substr(i + 1, close - i - 1);
            i = close + 1;
        } else {
            std::size_t const comma = text.find(',', i);
            value = trim(text.substr(i, comma == std::string::npos ? std::string::npos : comma - i));
            i = comma == std::string::npos ? text.size() : comma;
        }
        fields[key] = value;
    }
    return fields;
}

std::string addressText(sockaddr_in const& address)
{
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    return text;
}

void setNonBlocking(int socket)
{
    int const flags = ::fcntl(socket, F_GETFL, 0);
    ::fcntl(socket, F_SETFL, flags | O_NONBLOCK);
}

// "npt=a-b" or "clock=A-B" of a Range header.
struct Range {
    bool npt = false;
    double start = 0;
    bool clock = false;
    std::string absStart;
    std::string absEnd;
};

Range parseRange(std::string const& text)
{
    Range range;
    std::string const value = trim(text);
    if (value.rfind("npt=", 0) == 0) {
        std::string const from = value.substr(4, value.find('-') == std::string::npos ? std::string::npos : value.find('-') - 4);
        if (from == "now" || from.empty()) {
            range.npt = false;
        } else {
            char* end = nullptr;
            double const start = std::strtod(from.c_str(), &end);
            if (end != from.c_str() && start >= 0) {
                range.npt = true;
                range.start = start;
            }
        }
    } else if (value.rfind("clock=", 0) == 0) {
        std::string const rest = value.substr(6);
        std::size_t const dash = rest.find('-');
        range.absStart = trim(rest.substr(0, dash));
        range.absEnd = dash == std::string::npos ? std::string() : trim(rest.substr(dash + 1));
        range.clock = !range.absStart.empty() && range.absStart.size() <= 32 && range.absEnd.size() <= 32;
    }
    return range;
}

} // namespace

// ---- logins ----

AuthenticationDatabase::AuthenticationDatabase(std::string realm) : m_realm(realm.empty() ? defaultRealm : std::move(realm)) {}

std::string AuthenticationDatabase::md5Hex(std::string const& text)
{
    std::unique_ptr<Botan::HashFunction> const md5 = Botan::HashFunction::create("MD5");
    if (!md5)
        return {};
    md5->update(text);
    return Botan::hex_encode(md5->final(), false);
}

void AuthenticationDatabase::addUserRecord(std::string const& user, std::string const& password)
{
    m_ha1[user] = md5Hex(user + ":" + m_realm + ":" + password);
}

void AuthenticationDatabase::removeUserRecord(std::string const& user)
{
    m_ha1.erase(user);
}

std::optional<std::string> AuthenticationDatabase::lookupHa1(std::string const& user)
{
    auto const found = m_ha1.find(user);
    if (found == m_ha1.end())
        return std::nullopt;
    return found->second;
}

// ---- requests ----

std::string Request::header(std::string const& name) const
{
    std::string const wanted = lower(name);
    for (auto const& [key, value] : headers)
        if (lower(key) == wanted)
            return value;
    return {};
}

bool parseRequestHead(std::string const& head, Request& request)
{
    std::size_t const lineEnd = head.find("\r\n");
    std::string const first = head.substr(0, lineEnd);
    std::size_t const a = first.find(' ');
    std::size_t const b = a == std::string::npos ? std::string::npos : first.find(' ', a + 1);
    if (a == std::string::npos || b == std::string::npos || a == 0 || b == a + 1)
        return false;
    request.method = first.substr(0, a);
    request.url = first.substr(a + 1, b - a - 1);
    request.version = first.substr(b + 1);
    if (request.version.rfind("RTSP/", 0) != 0)
        return false;
    for (char const c : request.method)
        if (!std::isupper(static_cast<unsigned char>(c)) && c != '_')
            return false;
    std::size_t position = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
    while (position < head.size()) {
        std::size_t const end = head.find("\r\n", position);
        std::string const line = head.substr(position, end == std::string::npos ? std::string::npos : end - position);
        position = end == std::string::npos ? head.size() : end + 2;
        if (line.empty())
            continue;
        std::size_t const colon = line.find(':');
        if (colon == std::string::npos || colon == 0)
            return false;
        request.headers.emplace_back(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
    }
    // The path of the URL: after "rtsp://host[:port]" (or the URL itself when it names no host).
    std::string path = request.url;
    if (std::size_t const scheme = path.find("://"); scheme != std::string::npos) {
        std::size_t const slash = path.find('/', scheme + 3);
        path = slash == std::string::npos ? std::string() : path.substr(slash + 1);
    } else if (!path.empty() && path[0] == '/') {
        path = path.substr(1);
    }
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    std::size_t const last = path.rfind('/');
    if (last == std::string::npos) {
        request.urlSuffix = path;
    } else {
        request.urlPreSuffix = path.substr(0, last);
        request.urlSuffix = path.substr(last + 1);
    }
    return true;
}

// ---- the server ----

int Server::setUpOurSocket(Environment& env, std::uint16_t& port, std::string const& bindAddress)
{
    int const socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) {
        env.setResultMsg(std::strerror(errno));
        return -1;
    }
    int const one = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (::inet_pton(AF_INET, bindAddress.c_str(), &address.sin_addr) != 1 ||
        ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(socket, 64) != 0) {
        env.setResultMsg(std::strerror(errno));
        ::close(socket);
        return -1;
    }
    socklen_t length = sizeof address;
    ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    setNonBlocking(socket);
    return socket;
}

Server::Server(Environment& env, int socket, std::uint16_t port, AuthenticationDatabase* auth, unsigned reclamationSeconds)
    : m_env(env), m_socket(socket), m_port(port), m_auth(auth), m_reclamationSeconds(reclamationSeconds)
{
    m_env.taskScheduler().setBackgroundHandling(m_socket, Scheduler::Readable, [this] { incomingConnection(); });
}

Server::~Server()
{
    m_env.taskScheduler().disableBackgroundHandling(m_socket);
    ::close(m_socket);
    closeAllClientSessions();
    m_named.clear();
    m_looseSessions.clear();
}

void Server::closeAllClientSessions()
{
    while (!m_sessions.empty())
        deleteSession(m_sessions.begin()->first, true);
    m_endedSessions.clear();
    while (!m_connections.empty()) {
        auto it = m_connections.begin();
        std::unique_ptr<ClientConnection> const connection = std::move(it->second);
        m_connections.erase(it);
    }
}

void Server::addServerMediaSession(MediaSession* session)
{
    if (session == nullptr)
        return;
    m_named[session->streamName()].reset(session);
}

void Server::removeServerMediaSession(MediaSession* session)
{
    if (session == nullptr)
        return;
    auto const found = m_named.find(session->streamName());
    if (found != m_named.end() && found->second.get() == session)
        m_named.erase(found);
}

MediaSession* Server::lookupServerMediaSession(std::string const& streamName, bool)
{
    auto const found = m_named.find(streamName);
    return found == m_named.end() ? nullptr : found->second.get();
}

bool Server::specialClientUserAccessCheck(int, sockaddr_in const&, std::string const&, std::string const&)
{
    return true;
}

Server::ClientConnection* Server::createNewClientConnection(int socket, sockaddr_in const& address)
{
    return new ClientConnection(*this, socket, address);
}

Server::ClientSession* Server::createNewClientSession(unsigned sessionId)
{
    return new ClientSession(*this, sessionId);
}

unsigned Server::newSessionId() const
{
    static std::mt19937 engine{std::random_device{}()};
    unsigned id = 0;
    while (id == 0 || m_sessions.count(id) != 0)
        id = engine();
    return id;
}

void Server::incomingConnection()
{
    while (true) {
        sockaddr_in address{};
        socklen_t length = sizeof address;
        int const client = ::accept4(m_socket, reinterpret_cast<sockaddr*>(&address), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (client < 0)
            return;
        int const one = 1;
        ::setsockopt(client, IPPROTO_TCP, 1 /* TCP_NODELAY */, &one, sizeof one);
        addClientConnection(client, address);
    }
}

void Server::addClientConnection(int socket, sockaddr_in const& address)
{
    setNonBlocking(socket);
    ClientConnection* const connection = createNewClientConnection(socket, address);
    m_connections[connection].reset(connection);
}

void Server::closeConnection(ClientConnection* connection)
{
    // Sessions that stream through this connection end with it; the others live on until their
    // TEARDOWN or reclamation.
    std::vector<unsigned> ending;
    for (auto const& [id, session] : m_sessions) {
        if (session->usesConnection(connection))
            ending.push_back(id);
    }
    for (unsigned id : ending)
        deleteSession(id);
    for (auto& [id, session] : m_sessions)
        session->forgetConnection(connection);
    // Deleted from the loop, never inside its own handler.
    connection->m_closing = true;
    m_env.taskScheduler().scheduleDelayedTask(0, [this, connection] { m_connections.erase(connection); });
}

void Server::deleteSession(unsigned id, bool now)
{
    auto const found = m_sessions.find(id);
    if (found == m_sessions.end())
        return;
    std::unique_ptr<ClientSession> session = std::move(found->second);
    m_sessions.erase(found);
    if (now)
        return;
    // Its streams stop at once; the object goes from the loop, never inside one of its own calls.
    session->stopStreams();
    m_endedSessions.push_back(std::move(session));
    if (m_endedSessions.size() == 1)
        m_env.taskScheduler().scheduleDelayedTask(0, [this] { m_endedSessions.clear(); });
}

void Server::adopt(MediaSession* session)
{
    for (auto const& [name, named] : m_named)
        if (named.get() == session)
            return;
    if (std::none_of(m_looseSessions.begin(), m_looseSessions.end(), [session](auto const& owned) { return owned.get() == session; }))
        m_looseSessions.emplace_back(session);
}

void Server::releaseMediaSession(MediaSession* session)
{
    if (session == nullptr || session->referenceCount() > 0 || !session->deleteWhenUnreferenced())
        return;
    auto const found = std::find_if(m_looseSessions.begin(), m_looseSessions.end(),
                                    [session](auto const& owned) { return owned.get() == session; });
    if (found != m_looseSessions.end())
        m_looseSessions.erase(found);
}

// ---- connections ----

Server::ClientConnection::ClientConnection(Server& server, int socket, sockaddr_in const& address)
    : m_server(server), m_socket(socket), m_address(address)
{
    m_server.envir().taskScheduler().setBackgroundHandling(m_socket, Scheduler::Readable, [this] { incomingData(); });
}

Server::ClientConnection::~ClientConnection()
{
    m_server.envir().taskScheduler().disableBackgroundHandling(m_socket);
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

void Server::ClientConnection::close(std::string const& why)
{
    if (m_closing)
        return;
    if (!why.empty())
        m_server.envir().log("connection from " + clientAddressText() + " closed: " + why);
    m_server.envir().taskScheduler().disableBackgroundHandling(m_socket);
    m_server.closeConnection(this);
}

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
        m_output.append(bytes, sent < 0 ? 0 : static_cast<std::size_t>(sent), std::string::npos);
    } else {
        m_output += bytes;
    }
    if (m_output.size() > maxPendingOutput) {
        close("the client takes nothing of what is sent");
        return;
    }
    if (!m_watchingWrite) {
        m_watchingWrite = true;
        m_server.envir().taskScheduler().setBackgroundHandling(m_socket, Scheduler::Readable | Scheduler::Writable, [this] {
            flushOutput();
            if (!m_closing)
                incomingData();
        });
    }
}

void Server::ClientConnection::flushOutput()
{
    while (!m_output.empty() && !m_closing) {
        ssize_t const sent = ::send(m_socket, m_output.data(), m_output.size(), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                close({});
            return;
        }
        m_output.erase(0, static_cast<std::size_t>(sent));
    }
    if (m_output.empty() && m_watchingWrite && !m_closing) {
        m_watchingWrite = false;
        m_server.envir().taskScheduler().setBackgroundHandling(m_socket, Scheduler::Readable, [this] { incomingData(); });
    }
}

bool Server::ClientConnection::sendInterleaved(unsigned char channel, unsigned char const* data, std::size_t size)
{
    if (m_closing || size > 0xffff)
        return false;
    std::string frame(4 + size, '\0');
    frame[0] = '$';
    frame[1] = static_cast<char>(channel);
    frame[2] = static_cast<char>(size >> 8);
    frame[3] = static_cast<char>(size & 0xff);
    std::memcpy(&frame[4], data, size);
    writeBytes(frame);
    return !m_closing;
}

void Server::ClientConnection::incomingData()
{
    if (m_closing)
        return;
    char buffer[16384];
    ssize_t const count = ::recv(m_socket, buffer, sizeof buffer, 0);
    if (count == 0 || (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        close({});
        return;
    }
    if (count < 0)
        return;
    m_input.append(buffer, static_cast<std::size_t>(count));
    while (!m_input.empty() && !m_closing) {
        if (m_input[0] == '$') {
            // Interleaved data from the client: RTCP reports on odd channels are signs of life.
            if (m_input.size() < 4)
                return;
            std::size_t const length = (static_cast<unsigned char>(m_input[2]) << 8) | static_cast<unsigned char>(m_input[3]);
            if (m_input.size() < 4 + length)
                return;
            unsigned char const channel = static_cast<unsigned char>(m_input[1]);
            m_input.erase(0, 4 + length);
            for (auto& [id, session] : m_server.m_sessions)
                if (session->usesConnection(this))
                    session->incomingInterleaved(channel);
            continue;
        }
        std::size_t const headEnd = m_input.find("\r\n\r\n");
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
        if (std::string const length = request.header("Content-Length"); !length.empty()) {
            char* end = nullptr;
            unsigned long const value = std::strtoul(length.c_str(), &end, 10);
            if (end == length.c_str() || *end != '\0' || value > maxBodyBytes) {
                close("request body too long or its length unreadable");
                return;
            }
            bodyLength = value;
        }
        if (m_input.size() < headEnd + 4 + bodyLength)
            return;
        request.body = m_input.substr(headEnd + 4, bodyLength);
        m_input.erase(0, headEnd + 4 + bodyLength);
        handleRequest(request);
    }
}

void Server::ClientConnection::sendResponse(Request const& request, int code, std::string const& extraHeaders,
                                            std::string const& body, std::string const& contentType)
{
    std::string text = "RTSP/1.0 " + std::to_string(code) + " " + reason(code) + "\r\nCSeq: " + request.header("CSeq") +
                       "\r\n" + dateHeader() + extraHeaders;
    if (!body.empty() || !contentType.empty()) {
        if (!contentType.empty())
            text += "Content-Type: " + contentType + "\r\n";
        text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    }
    text += "\r\n" + body;
    writeBytes(text);
}

bool Server::ClientConnection::authenticationOK(Request const& request)
{
    AuthenticationDatabase* const auth = m_server.m_auth;
    if (auth == nullptr)
        return m_server.specialClientUserAccessCheck(m_socket, m_address, request.urlSuffix, std::string());
    std::string const authorization = request.header("Authorization");
    if (!m_nonce.empty() && lower(authorization.substr(0, 7)) == "digest ") {
        auto fields = digestFields(authorization.substr(7));
        std::string const& user = fields["username"];
        std::optional<std::string> const ha1 = auth->lookupHa1(user);
        // The nonce must be ours, the realm ours and the URI the one asked for.
        if (ha1 && fields["realm"] == auth->realm() && equalInConstantTime(fields["nonce"], m_nonce) &&
            fields["uri"] == request.url) {
            std::string const ha2 = AuthenticationDatabase::md5Hex(request.method + ":" + fields["uri"]);
            std::string const expected = AuthenticationDatabase::md5Hex(*ha1 + ":" + m_nonce + ":" + ha2);
            if (equalInConstantTime(lower(fields["response"]), expected) &&
                m_server.specialClientUserAccessCheck(m_socket, m_address, request.urlSuffix, user)) {
                m_user = user;
                return true;
            }
        }
    }
    m_nonce = randomHex(16);
    sendResponse(request, 401, "WWW-Authenticate: Digest realm=\"" + auth->realm() + "\", nonce=\"" + m_nonce + "\"\r\n");
    return false;
}

void Server::ClientConnection::handleCmd_DESCRIBE(std::string const& urlPreSuffix, std::string const& urlSuffix,
                                                  Request const& request)
{
    std::string const name = urlPreSuffix.empty() ? urlSuffix : urlPreSuffix + "/" + urlSuffix;
    MediaSession* const session = m_server.lookupServerMediaSession(name, true);
    if (session == nullptr) {
        sendResponse(request, 404);
        return;
    }
    m_server.adopt(session);
    std::string const sdp = session->generateSDPDescription(localAddressText());
    std::string base = request.url;
    if (base.empty() || base.back() != '/')
        base += "/";
    sendResponse(request, 200, "Content-Base: " + base + "\r\n", sdp, "application/sdp");
    m_server.releaseMediaSession(session);
}

void Server::ClientConnection::handleRequest(Request const& request)
{
    if (request.header("CSeq").empty()) {
        sendResponse(request, 400);
        return;
    }
    if (request.method == "OPTIONS") {
        sendResponse(request, 200, "Public: OPTIONS, DESCRIBE, SETUP, TEARDOWN, PLAY, PAUSE, GET_PARAMETER, SET_PARAMETER\r\n");
        return;
    }
    static char const* const known[] = {"DESCRIBE", "SETUP", "PLAY", "PAUSE", "TEARDOWN", "GET_PARAMETER", "SET_PARAMETER"};
    if (std::none_of(std::begin(known), std::end(known), [&](char const* m) { return request.method == m; })) {
        sendResponse(request, 405, "Allow: OPTIONS, DESCRIBE, SETUP, TEARDOWN, PLAY, PAUSE, GET_PARAMETER, SET_PARAMETER\r\n");
        return;
    }
    if (!authenticationOK(request))
        return;
    if (request.method == "DESCRIBE") {
        handleCmd_DESCRIBE(request.urlPreSuffix, request.urlSuffix, request);
        return;
    }
    std::string sessionText = request.header("Session");
    sessionText = sessionText.substr(0, sessionText.find(';'));
    ClientSession* session = nullptr;
    if (!sessionText.empty()) {
        char* end = nullptr;
        unsigned long const id = std::strtoul(sessionText.c_str(), &end, 16);
        auto const found = end != sessionText.c_str() ? m_server.m_sessions.find(static_cast<unsigned>(id)) : m_server.m_sessions.end();
        if (found == m_server.m_sessions.end()) {
            sendResponse(request, 454);
            return;
        }
        session = found->second.get();
        session->noteLiveness();
    }
    if (request.method == "SETUP") {
        bool const fresh = session == nullptr;
        if (fresh) {
            unsigned const id = m_server.newSessionId();
            session = m_server.createNewClientSession(id);
            m_server.m_sessions[id].reset(session);
            session->noteLiveness();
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
        char id[16];
        std::snprintf(id, sizeof id, "%08X", session->sessionId());
        sendResponse(request, 200, std::string("Session: ") + id + "\r\n");
        m_server.deleteSession(session->sessionId());
    } else
        session->handleCmd_GET_PARAMETER(*this, request);
}

// ---- client sessions ----

// Packets of one stream to the client's UDP ports, from a pair of our own.
class Server::ClientSession::UdpDestination : public RtpDestination {
public:
    UdpDestination(int rtp, int rtcp, sockaddr_in client, std::uint16_t clientRtp, std::uint16_t clientRtcp)
        : m_rtp(rtp), m_rtcp(rtcp), m_toRtp(client), m_toRtcp(client)
    {
        m_toRtp.sin_port = htons(clientRtp);
        m_toRtcp.sin_port = htons(clientRtcp);
    }
    ~UdpDestination() override
    {
        ::close(m_rtp);
        ::close(m_rtcp);
    }
    void sendRtp(unsigned char const* data, std::size_t size) override
    {
        ::sendto(m_rtp, data, size, MSG_DONTWAIT, reinterpret_cast<sockaddr const*>(&m_toRtp), sizeof m_toRtp);
    }
    void sendRtcp(unsigned char const* data, std::size_t size) override
    {
        ::sendto(m_rtcp, data, size, MSG_DONTWAIT, reinterpret_cast<sockaddr const*>(&m_toRtcp), sizeof m_toRtcp);
    }
    int rtpSocket() const { return m_rtp; }
    int rtcpSocket() const { return m_rtcp; }
    std::uint32_t clientHost() const { return m_toRtp.sin_addr.s_addr; }

private:
    int const m_rtp;
    int const m_rtcp;
    sockaddr_in m_toRtp;
    sockaddr_in m_toRtcp;
};

// Packets of one stream interleaved in the RTSP connection.
class Server::ClientSession::TcpDestination : public RtpDestination {
public:
    TcpDestination(ClientConnection* connection, unsigned char rtpChannel, unsigned char rtcpChannel)
        : connection(connection), rtpChannel(rtpChannel), rtcpChannel(rtcpChannel)
    {
    }
    void sendRtp(unsigned char const* data, std::size_t size) override
    {
        if (connection != nullptr && !connection->sendInterleaved(rtpChannel, data, size))
            connection = nullptr;
    }
    void sendRtcp(unsigned char const* data, std::size_t size) override
    {
        if (connection != nullptr && !connection->sendInterleaved(rtcpChannel, data, size))
            connection = nullptr;
    }
    ClientConnection* connection;
    unsigned char const rtpChannel;
    unsigned char const rtcpChannel;
};

struct Server::ClientSession::Stream {
    OnDemandSubsession* subsession = nullptr;
    std::unique_ptr<FrameSource> source;
    std::unique_ptr<RtpSink> sink;
    std::unique_ptr<RtpDestination> destination;
    UdpDestination* udp = nullptr;
    TcpDestination* tcp = nullptr;

    ~Stream()
    {
        if (sink) {
            sink->stopPlaying();
            if (destination)
                sink->removeDestination(destination.get());
        }
        sink.reset();
        if (subsession != nullptr && source)
            subsession->closeStreamSource(source.get());
        source.reset();
    }
};

Server::ClientSession::ClientSession(Server& server, unsigned sessionId) : m_server(server), m_id(sessionId) {}

Server::ClientSession::~ClientSession()
{
    Scheduler& scheduler = m_server.envir().taskScheduler();
    scheduler.unscheduleDelayedTask(m_reclaimTask);
    for (auto const& stream : m_streams)
        if (stream->udp != nullptr) {
            scheduler.disableBackgroundHandling(stream->udp->rtpSocket());
            scheduler.disableBackgroundHandling(stream->udp->rtcpSocket());
        }
    m_streams.clear();
    if (m_media != nullptr) {
        m_media->decrementReferenceCount();
        m_server.releaseMediaSession(m_media);
    }
}

void Server::ClientSession::noteLiveness()
{
    m_lastLiveness = steadyMicros();
    if (m_reclaimTask == 0 && m_server.m_reclamationSeconds > 0)
        m_reclaimTask = m_server.envir().taskScheduler().scheduleDelayedTask(
            static_cast<std::int64_t>(m_server.m_reclamationSeconds) * 1'000'000, [this] { checkLiveness(); });
}

void Server::ClientSession::checkLiveness()
{
    m_reclaimTask = 0;
    std::int64_t const limit = static_cast<std::int64_t>(m_server.m_reclamationSeconds) * 1'000'000;
    std::int64_t const quiet = steadyMicros() - m_lastLiveness;
    if (quiet < limit) {
        m_reclaimTask = m_server.envir().taskScheduler().scheduleDelayedTask(limit - quiet, [this] { checkLiveness(); });
        return;
    }
    m_server.envir().log("session " + std::to_string(m_id) + " reclaimed after " +
                         std::to_string(m_server.m_reclamationSeconds) + " s without sign of life");
    m_server.deleteSession(m_id);
}

void Server::ClientSession::stopStreams()
{
    for (auto const& stream : m_streams)
        stream->sink->stopPlaying();
}

bool Server::ClientSession::usesConnection(ClientConnection const* connection) const
{
    return std::any_of(m_streams.begin(), m_streams.end(),
                       [connection](auto const& s) { return s->tcp != nullptr && s->tcp->connection == connection; });
}

void Server::ClientSession::forgetConnection(ClientConnection const* connection)
{
    for (auto const& stream : m_streams)
        if (stream->tcp != nullptr && stream->tcp->connection == connection)
            stream->tcp->connection = nullptr;
}

void Server::ClientSession::incomingInterleaved(unsigned char channel)
{
    for (auto const& stream : m_streams)
        if (stream->tcp != nullptr && stream->tcp->rtcpChannel == channel)
            noteLiveness();
}

namespace {

// Two UDP sockets on consecutive ports, the first even; false when none could be bound.
bool bindPortPair(std::string const& local, int& rtp, int& rtcp, std::uint16_t& port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    if (::inet_pton(AF_INET, local.c_str(), &address.sin_addr) != 1)
        address.sin_addr.s_addr = htonl(INADDR_ANY);
    for (int attempt = 0; attempt < 64; ++attempt) {
        rtp = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        address.sin_port = 0;
        if (rtp < 0 || ::bind(rtp, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            if (rtp >= 0)
                ::close(rtp);
            return false;
        }
        socklen_t length = sizeof address;
        ::getsockname(rtp, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        if ((port & 1) == 0 && port < 65534) {
            rtcp = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            sockaddr_in second = address;
            second.sin_port = htons(static_cast<std::uint16_t>(port + 1));
            if (rtcp >= 0 && ::bind(rtcp, reinterpret_cast<sockaddr*>(&second), sizeof second) == 0)
                return true;
            if (rtcp >= 0)
                ::close(rtcp);
        }
        ::close(rtp);
    }
    return false;
}

bool readPortPair(std::string const& text, std::uint16_t& first, std::uint16_t& second)
{
    unsigned a = 0;
    unsigned b = 0;
    int const read = std::sscanf(text.c_str(), "%u-%u", &a, &b);
    if (read < 1 || a > 65535 || b > 65535)
        return false;
    first = static_cast<std::uint16_t>(a);
    second = static_cast<std::uint16_t>(read == 2 ? b : a + 1);
    return true;
}

} // namespace

void Server::ClientSession::handleCmd_SETUP(ClientConnection& connection, std::string const& urlPreSuffix,
                                            std::string const& urlSuffix, Request const& request)
{
    // The session and its track: by the pre-suffix with the track in the suffix, else by the whole
    // path with its first track not yet set up.
    OnDemandSubsession* subsession = nullptr;
    MediaSession* media = m_server.lookupServerMediaSession(urlPreSuffix, m_media == nullptr);
    if (media != nullptr)
        subsession = media->subsession(urlSuffix);
    if (subsession == nullptr) {
        std::string const whole = urlPreSuffix.empty() ? urlSuffix : urlPreSuffix + "/" + urlSuffix;
        media = m_server.lookupServerMediaSession(whole, m_media == nullptr);
        if (media != nullptr) {
            for (auto const& candidate : media->subsessions()) {
                bool const taken = std::any_of(m_streams.begin(), m_streams.end(),
                                               [&](auto const& s) { return s->subsession == candidate.get(); });
                if (!taken) {
                    subsession = candidate.get();
                    break;
                }
            }
        }
    }
    if (media == nullptr || subsession == nullptr || (m_media != nullptr && media != m_media)) {
        connection.sendResponse(request, media == nullptr ? 404 : 459);
        return;
    }
    if (m_media == nullptr) {
        m_media = media;
        m_media->incrementReferenceCount();
        m_server.adopt(media);
    }
    if (std::any_of(m_streams.begin(), m_streams.end(), [&](auto const& s) { return s->subsession == subsession; })) {
        connection.sendResponse(request, 455);
        return;
    }

    std::string const transport = request.header("Transport");
    std::string const lowerTransport = lower(transport);
    bool const tcp = lowerTransport.find("rtp/avp/tcp") != std::string::npos;
    if (lowerTransport.find("multicast") != std::string::npos || lowerTransport.find("rtp/avp") == std::string::npos) {
        connection.sendResponse(request, 461);
        return;
    }
    auto stream = std::make_unique<Stream>();
    stream->subsession = subsession;
    unsigned bitrate = 500;
    stream->source.reset(subsession->createNewStreamSource(m_id, bitrate));
    if (!stream->source) {
        stream->subsession = nullptr;
        connection.sendResponse(request, 404);
        return;
    }
    stream->sink.reset(subsession->createNewRTPSink(static_cast<unsigned char>(96 + subsession->trackNumber() - 1),
                                                    stream->source.get()));
    if (!stream->sink) {
        connection.sendResponse(request, 500);
        return;
    }
    std::string const client = connection.clientAddressText();
    std::string const local = connection.localAddressText();
    std::string answer;
    if (tcp) {
        std::uint16_t first = static_cast<std::uint16_t>(2 * m_streams.size());
        std::uint16_t second = static_cast<std::uint16_t>(first + 1);
        std::size_t const at = lowerTransport.find("interleaved=");
        if (at != std::string::npos && (!readPortPair(transport.substr(at + 12), first, second) || first > 255 || second > 255)) {
            connection.sendResponse(request, 461);
            return;
        }
        auto destination = std::make_unique<TcpDestination>(&connection, static_cast<unsigned char>(first),
                                                            static_cast<unsigned char>(second));
        stream->tcp = destination.get();
        stream->destination = std::move(destination);
        answer = "RTP/AVP/TCP;unicast;destination=" + client + ";source=" + local +
                 ";interleaved=" + std::to_string(first) + "-" + std::to_string(second);
    } else {
        std::size_t const at = lowerTransport.find("client_port=");
        std::uint16_t clientRtp = 0;
        std::uint16_t clientRtcp = 0;
        if (at == std::string::npos || !readPortPair(transport.substr(at + 12), clientRtp, clientRtcp) || clientRtp == 0) {
            connection.sendResponse(request, 461);
            return;
        }
        int rtp = -1;
        int rtcp = -1;
        std::uint16_t serverPort = 0;
        if (!bindPortPair(local, rtp, rtcp, serverPort)) {
            connection.sendResponse(request, 500);
            return;
        }
        // Packets go to the host of the RTSP connection only, whatever destination the request names.
        auto destination = std::make_unique<UdpDestination>(rtp, rtcp, connection.clientAddress(), clientRtp, clientRtcp);
        stream->udp = destination.get();
        stream->destination = std::move(destination);
        Scheduler& scheduler = m_server.envir().taskScheduler();
        UdpDestination* const udp = stream->udp;
        auto drain = [this, udp](int socket, bool liveness) {
            unsigned char buffer[2048];
            sockaddr_in from{};
            socklen_t length = sizeof from;
            while (::recvfrom(socket, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length) >= 0) {
                if (liveness && from.sin_addr.s_addr == udp->clientHost())
                    noteLiveness();
                length = sizeof from;
            }
        };
        scheduler.setBackgroundHandling(rtp, Scheduler::Readable, [drain, rtp] { drain(rtp, false); });
        scheduler.setBackgroundHandling(rtcp, Scheduler::Readable, [drain, rtcp] { drain(rtcp, true); });
        answer = "RTP/AVP;unicast;destination=" + client + ";source=" + local + ";client_port=" + std::to_string(clientRtp) +
                 "-" + std::to_string(clientRtcp) + ";server_port=" + std::to_string(serverPort) + "-" +
                 std::to_string(serverPort + 1);
    }
    stream->sink->addDestination(stream->destination.get());
    m_streams.push_back(std::move(stream));
    char id[16];
    std::snprintf(id, sizeof id, "%08X", m_id);
    connection.sendResponse(request, 200,
                            "Transport: " + answer + "\r\nSession: " + id + ";timeout=" +
                                std::to_string(m_server.m_reclamationSeconds) + "\r\n");
}

void Server::ClientSession::handleCmd_PLAY(ClientConnection& connection, Request const& request)
{
    if (m_streams.empty()) {
        connection.sendResponse(request, 455);
        return;
    }
    Range const range = parseRange(request.header("Range"));
    std::string scaleText = request.header("Scale");
    float scale = 1;
    bool const scaled = !scaleText.empty();
    if (scaled) {
        char* end = nullptr;
        scale = std::strtof(scaleText.c_str(), &end);
        if (end == scaleText.c_str() || !(scale == scale))
            scale = 1;
        m_streams.front()->subsession->testScaleFactor(scale);
    }
    std::string rangeAnswer;
    std::string absStart = range.absStart;
    std::string absEnd = range.absEnd;
    double npt = range.start;
    for (auto const& stream : m_streams) {
        if (scaled)
            stream->subsession->setStreamSourceScale(stream->source.get(), scale);
        if (range.clock) {
            std::string start = range.absStart;
            std::string end = range.absEnd;
            stream->subsession->seekStreamSource(stream->source.get(), start, end);
            absStart = start;
            absEnd = end;
        } else if (range.npt) {
            double seek = range.start;
            std::uint64_t bytes = 0;
            stream->subsession->seekStreamSource(stream->source.get(), seek, 0, bytes);
            npt = seek;
        }
    }
    if (range.clock)
        rangeAnswer = "Range: clock=" + absStart + "-" + absEnd + "\r\n";
    else {
        char text[64];
        std::snprintf(text, sizeof text, "Range: npt=%.3f-\r\n", npt);
        rangeAnswer = text;
    }
    std::string info;
    std::string base = request.url;
    if (!base.empty() && base.back() != '/')
        base += "/";
    if (!request.urlSuffix.empty() && m_media != nullptr && m_media->subsession(request.urlSuffix) != nullptr)
        base = request.url.substr(0, request.url.size() - request.urlSuffix.size());
    for (auto const& stream : m_streams) {
        if (!info.empty())
            info += ",";
        info += "url=" + base + stream->subsession->trackId() + ";seq=" + std::to_string(stream->sink->currentSeqNo()) +
                ";rtptime=" + std::to_string(stream->sink->currentTimestamp());
    }
    char id[16];
    std::snprintf(id, sizeof id, "%08X", m_id);
    std::string headers = rangeAnswer;
    if (scaled) {
        char text[32];
        std::snprintf(text, sizeof text, "Scale: %f\r\n", static_cast<double>(scale));
        headers += text;
    }
    headers += std::string("Session: ") + id + "\r\nRTP-Info: " + info + "\r\n";
    connection.sendResponse(request, 200, headers);
    for (auto const& stream : m_streams) {
        if (!stream->sink->isPlaying()) {
            RtpSink* const sink = stream->sink.get();
            sink->startPlaying(*stream->source, [] {});
        }
    }
}

void Server::ClientSession::handleCmd_PAUSE(ClientConnection& connection, Request const& request)
{
    for (auto const& stream : m_streams)
        if (stream->subsession->pauseStream(stream->source.get()))
            stream->sink->stopPlaying();
    char id[16];
    std::snprintf(id, sizeof id, "%08X", m_id);
    connection.sendResponse(request, 200, std::string("Session: ") + id + "\r\n");
}

void Server::ClientSession::handleCmd_GET_PARAMETER(ClientConnection& connection, Request const& request)
{
    char id[16];
    std::snprintf(id, sizeof id, "%08X", m_id);
    connection.sendResponse(request, 200, std::string("Session: ") + id + "\r\n");
}

} // namespace rtsp
