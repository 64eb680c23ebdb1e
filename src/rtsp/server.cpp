// The RTSP server: its listening socket, the admission of connections, the sessions and the media
// sessions it owns.
#include "rtsp/server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <tuple>

namespace rtsp {

namespace {

void setNonBlocking(int socket)
{
    int const flags = ::fcntl(socket, F_GETFL, 0);
    ::fcntl(socket, F_SETFL, flags | O_NONBLOCK);
}

constexpr std::int64_t quietCloseLogMicros = 60'000'000;

} // namespace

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
        ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(socket, listenBacklog) != 0) {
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

Server::Server(Environment& env, int socket, std::uint16_t port, AuthenticationDatabase* auth,
               unsigned reclamationSeconds, Limits const& limits)
    : m_env(env), m_socket(socket), m_port(port), m_auth(auth), m_reclamationSeconds(reclamationSeconds),
      m_limits(limits)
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

std::size_t Server::clientConnectionCount() const
{
    return static_cast<std::size_t>(std::count_if(m_connections.begin(), m_connections.end(),
                                                  [](auto const& entry) { return !entry.first->closing(); }));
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

int Server::takeLookupRefusal()
{
    int const code = m_lookupRefusal != 0 ? m_lookupRefusal : 404;
    m_lookupRefusal = 0;
    return code;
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
    for (std::size_t taken = 0; taken < m_limits.acceptsPerPass; ++taken) {
        sockaddr_in address{};
        socklen_t length = sizeof address;
        int const client =
            ::accept4(m_socket, reinterpret_cast<sockaddr*>(&address), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (client < 0)
            return;
        int const one = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        addClientConnection(client, address);
    }
}

bool Server::addClientConnection(int socket, sockaddr_in const& address)
{
    if (!admit(address)) {
        ::close(socket);
        noteQuietClose();
        return false;
    }
    setNonBlocking(socket);
    ClientConnection* const connection = createNewClientConnection(socket, address);
    m_connections[connection].reset(connection);
    // What the client sent with its connect is read at once: a client that asks at once counts as
    // having asked before the next connections come in and push the oldest silent ones out.
    connection->incomingData();
    return true;
}

Server::ClientConnection* Server::evictionCandidate(sockaddr_in const* sameAddress) const
{
    ClientConnection* candidate = nullptr;
    auto rank = [](ClientConnection const* c) { return std::make_tuple(c->m_sentRequest, c->m_serial); };
    for (auto const& [connection, owned] : m_connections) {
        if (connection->m_closing || connection->m_loggedIn)
            continue;
        if (sameAddress != nullptr && connection->m_address.sin_addr.s_addr != sameAddress->sin_addr.s_addr)
            continue;
        if (candidate == nullptr || rank(connection) < rank(candidate))
            candidate = connection;
    }
    return candidate;
}

bool Server::admit(sockaddr_in const& address)
{
    std::size_t open = 0;
    std::size_t waiting = 0;
    std::size_t waitingHere = 0;
    for (auto const& [connection, owned] : m_connections) {
        if (connection->m_closing)
            continue;
        ++open;
        if (!connection->m_loggedIn) {
            ++waiting;
            if (connection->m_address.sin_addr.s_addr == address.sin_addr.s_addr)
                ++waitingHere;
        }
    }
    std::size_t const room = m_limits.connections + m_limits.connectionsKeptForNewLogins;
    ClientConnection* evicted = nullptr;
    if (waitingHere >= m_limits.connectionsBeforeLoginPerAddress)
        evicted = evictionCandidate(&address);
    else if (waiting >= m_limits.connectionsBeforeLogin || open >= room)
        evicted = evictionCandidate(nullptr);
    if (evicted != nullptr) {
        evicted->close({}, true);
        --open;
    }
    return open < room;
}

void Server::noteQuietClose()
{
    ++m_quietCloses;
    std::int64_t const now = steadyMicros();
    if (m_lastQuietLog != 0 && now - m_lastQuietLog < quietCloseLogMicros)
        return;
    m_env.log(std::to_string(m_quietCloses) +
              " connection(s) closed or refused without a login: past the login deadline or to make room for others");
    m_quietCloses = 0;
    m_lastQuietLog = now;
}

void Server::closeConnection(ClientConnection* connection)
{
    // The connection's sessions end with it, whatever their transport.
    std::vector<unsigned> ending;
    for (auto const& [id, session] : m_sessions)
        if (session->m_connection == connection)
            ending.push_back(id);
    for (unsigned id : ending)
        deleteSession(id);
    // Deleted from the loop, never inside its own handler.
    connection->m_closing = true;
    m_env.taskScheduler().scheduleDelayedTask(0, [this, connection] { m_connections.erase(connection); });
}

std::size_t Server::loggedInConnections() const
{
    return static_cast<std::size_t>(std::count_if(m_connections.begin(), m_connections.end(), [](auto const& entry) {
        return !entry.first->m_closing && entry.first->m_loggedIn;
    }));
}

std::size_t Server::loggedInConnections(std::string const& key) const
{
    return static_cast<std::size_t>(std::count_if(m_connections.begin(), m_connections.end(), [&](auto const& entry) {
        return !entry.first->m_closing && entry.first->m_loggedIn && entry.first->m_loginKey == key;
    }));
}

Server::ClientSession* Server::openSession(ClientConnection& connection)
{
    std::size_t& ofLogin = m_sessionsPerLogin[connection.m_loginKey];
    if (connection.m_sessions >= m_limits.sessionsPerConnection || ofLogin >= m_limits.sessionsPerLogin ||
        m_sessions.size() >= m_limits.sessions) {
        if (ofLogin == 0)
            m_sessionsPerLogin.erase(connection.m_loginKey);
        return nullptr;
    }
    unsigned const id = newSessionId();
    ClientSession* const session = createNewClientSession(id);
    session->m_connection = &connection;
    session->m_loginKey = connection.m_loginKey;
    m_sessions[id].reset(session);
    ++ofLogin;
    ++connection.m_sessions;
    session->noteLiveness();
    return session;
}

Server::ClientSession* Server::sessionOf(ClientConnection const& connection, unsigned id) const
{
    auto const found = m_sessions.find(id);
    if (found == m_sessions.end() || found->second->m_connection != &connection ||
        found->second->m_loginKey != connection.m_loginKey)
        return nullptr;
    return found->second.get();
}

void Server::deleteSession(unsigned id, bool now)
{
    auto const found = m_sessions.find(id);
    if (found == m_sessions.end())
        return;
    std::unique_ptr<ClientSession> session = std::move(found->second);
    m_sessions.erase(found);
    if (auto const login = m_sessionsPerLogin.find(session->m_loginKey);
        login != m_sessionsPerLogin.end() && --login->second == 0)
        m_sessionsPerLogin.erase(login);
    if (session->m_connection != nullptr && session->m_connection->m_sessions > 0)
        --session->m_connection->m_sessions;
    session->m_connection = nullptr;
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
    if (std::none_of(m_looseSessions.begin(), m_looseSessions.end(),
                     [session](auto const& owned) { return owned.get() == session; }))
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

} // namespace rtsp
