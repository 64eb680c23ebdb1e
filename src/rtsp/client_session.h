// rtsp::Server::ClientSession: one RTSP session, the streams set up with SETUP, played, paused and
// torn down.
#pragma once

#include "rtsp/server.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace rtsp {

// Belongs to the connection and the login that set it up: only they reach it, and it ends when the
// connection closes (its UDP sockets with it), on TEARDOWN or when reclaimed. Owned by the server;
// loop thread only.
class Server::ClientSession {
public:
    ClientSession(Server& server, unsigned sessionId);
    virtual ~ClientSession();
    ClientSession(ClientSession const&) = delete;
    ClientSession& operator=(ClientSession const&) = delete;

    unsigned sessionId() const { return m_id; }
    Server& server() { return m_server; }
    MediaSession* mediaSession() const { return m_media; }
    // The connection that set the session up (null once it is gone) and its login then.
    ClientConnection* connection() const { return m_connection; }
    std::string const& loginKey() const { return m_loginKey; }

    // SETUP of one track: the session looked up by preSuffix with the track suffix, else by preSuffix
    // "/" suffix with its first track not yet set up. An unusable Transport header is refused (461)
    // before anything is looked up.
    virtual void handleCmd_SETUP(ClientConnection& connection, std::string const& urlPreSuffix,
                                 std::string const& urlSuffix, Request const& request);
    void handleCmd_PLAY(ClientConnection& connection, Request const& request);
    void handleCmd_PAUSE(ClientConnection& connection, Request const& request);
    void handleCmd_GET_PARAMETER(ClientConnection& connection, Request const& request);
    bool hasStreams() const { return !m_streams.empty(); }
    // A sign of life: the reclamation starts anew.
    void noteLiveness();
    // Interleaved RTCP from the client on a channel.
    void incomingInterleaved(unsigned char channel);

private:
    friend class Server;
    struct Stream;
    class UdpDestination;
    class TcpDestination;

    void checkLiveness();
    void stopStreams();

    Server& m_server;
    unsigned const m_id;
    ClientConnection* m_connection = nullptr;
    std::string m_loginKey;
    MediaSession* m_media = nullptr;
    std::vector<std::unique_ptr<Stream>> m_streams;
    std::int64_t m_lastLiveness = 0;
    Scheduler::TaskToken m_reclaimTask = 0;
};

} // namespace rtsp
