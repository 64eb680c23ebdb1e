// The RTSP server's client sessions: SETUP of their streams over UDP or TCP, PLAY, PAUSE and their
// reclamation.
#include "rtsp/client_session.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace rtsp {

// Packets of one stream to the client's UDP ports, from a pair of our own.
class Server::ClientSession::UdpDestination : public RtpDestination {
public:
    // Takes over both sockets and closes them in its destructor. The client address comes from the
    // RTSP connection; just its port is replaced, once for each of the two targets.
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
    // MSG_DONTWAIT drops a packet when the socket buffer is full instead of holding up the loop
    // thread. Errors are ignored, as UDP promises no delivery anyway.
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
        // Once the connection refuses a packet the pointer is cleared, and the packets after it
        // are dropped here without touching the connection again.
        if (connection != nullptr && !connection->sendInterleaved(rtpChannel, data, size))
            connection = nullptr;
    }
    void sendRtcp(unsigned char const* data, std::size_t size) override
    {
        if (connection != nullptr && !connection->sendInterleaved(rtcpChannel, data, size))
            connection = nullptr;
    }
    // Not owned, unlike the sockets of a UdpDestination.
    ClientConnection* connection;
    unsigned char const rtpChannel;
    unsigned char const rtcpChannel;
};

struct Server::ClientSession::Stream {
    OnDemandSubsession* subsession = nullptr;
    std::unique_ptr<FrameSource> source;
    std::unique_ptr<RtpSink> sink;
    std::unique_ptr<RtpDestination> destination;
    // udp and tcp point at the object that destination owns, under its real type. At most one of
    // them is set, and neither may be used after destination is reset.
    UdpDestination* udp = nullptr;
    TcpDestination* tcp = nullptr;

    // The order matters: the sink stops and lets go of its destination while both exist, and it is
    // destroyed before the source it was made from. The subsession hears of the source before that
    // is freed. A stream that SETUP gave up halfway passes here too, hence the null checks.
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
    // The task captures this and must not run after the session is gone.
    scheduler.unscheduleDelayedTask(m_reclaimTask);
    for (auto const& stream : m_streams)
        if (stream->udp != nullptr) {
            // The read handlers use the stream's UdpDestination and its sockets, so they go before
            // clear() destroys the one and closes the others.
            scheduler.disableBackgroundHandling(stream->udp->rtpSocket());
            scheduler.disableBackgroundHandling(stream->udp->rtcpSocket());
        }
    // Before the media session is let go: ~Stream still calls into its subsessions.
    m_streams.clear();
    if (m_media != nullptr) {
        m_media->decrementReferenceCount();
        m_server.releaseMediaSession(m_media);
    }
}

void Server::ClientSession::noteLiveness()
{
    // Only the time is stored while a check is pending, so frequent reports cost no rescheduling;
    // checkLiveness works out the rest. With m_reclamationSeconds at 0 no check is scheduled and
    // the session is not reclaimed for silence.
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
    // With a limit of 65 s and the last sign of life 40 s ago, the next check comes in 25 s, the
    // earliest moment at which the session could be due.
    if (quiet < limit) {
        m_reclaimTask = m_server.envir().taskScheduler().scheduleDelayedTask(limit - quiet, [this] { checkLiveness(); });
        return;
    }
    m_server.envir().log("session " + std::to_string(m_id) + " reclaimed after " +
                         std::to_string(m_server.m_reclamationSeconds) + " s without sign of life");
    // Must stay the last statement, since it can destroy this object.
    m_server.deleteSession(m_id);
}

void Server::ClientSession::stopStreams()
{
    // No null check on the sink: handleCmd_SETUP puts a stream into m_streams only once it has its
    // source, sink and destination.
    for (auto const& stream : m_streams)
        stream->sink->stopPlaying();
}

void Server::ClientSession::incomingInterleaved(unsigned char channel)
{
    // Data on the RTP channel or an unknown one does not count as a sign of life.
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
    // An address that cannot be read falls back to any interface.
    if (::inet_pton(AF_INET, local.c_str(), &address.sin_addr) != 1)
        address.sin_addr.s_addr = htonl(INADDR_ANY);
    // The system picks the first port, so its parity is luck, and the port after it may be taken.
    // Each failed try closes its sockets before the next. rtp, rtcp and port are meant for use
    // only when the result is true.
    for (int attempt = 0; attempt < 64; ++attempt) {
        rtp = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        // Has to be reset on each try, because getsockname below writes the last port into the
        // same structure.
        address.sin_port = 0;
        if (rtp < 0 || ::bind(rtp, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            if (rtp >= 0)
                ::close(rtp);
            return false;
        }
        socklen_t length = sizeof address;
        ::getsockname(rtp, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        // 40000 is tried with 40001; 40001 is given back. The upper bound keeps port + 1 within 16
        // bits.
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
    // Reading stops at the first character that does not fit, so "5000-5001;mode=play" gives 5000
    // and 5001. A lone "5000" gives 5000 and 5001 as well. On failure first and second keep their
    // values, and the caller refuses the request.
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
    // The transport first: a request that cannot be served is refused before any stream is looked
    // up (a lookup may build what a stream needs).
    std::string const transport = request.header("Transport");
    std::string const lowerTransport = lowerCase(transport);
    bool const tcp = lowerTransport.find("rtp/avp/tcp") != std::string::npos;
    // The plain "rtp/avp" also matches the TCP form, so this refuses multicast and whatever is not
    // RTP/AVP at all.
    if (lowerTransport.find("multicast") != std::string::npos || lowerTransport.find("rtp/avp") == std::string::npos) {
        connection.sendResponse(request, 461);
        return;
    }
    // Channels for a TCP client that names none: 0-1 for the first stream, 4-5 for the third. The
    // pair the client asks for replaces them.
    std::uint16_t first = static_cast<std::uint16_t>(2 * m_streams.size());
    std::uint16_t second = static_cast<std::uint16_t>(first + 1);
    std::uint16_t clientRtp = 0;
    std::uint16_t clientRtcp = 0;
    if (tcp) {
        // The position comes from the lower-case copy but is used in the original text, so
        // lowerCase must keep the length. 12 is the length of "interleaved=", and of
        // "client_port=" below. A channel has to fit the single byte it gets in a frame.
        std::size_t const at = lowerTransport.find("interleaved=");
        if (at != std::string::npos && (!readPortPair(transport.substr(at + 12), first, second) || first > 255 || second > 255)) {
            connection.sendResponse(request, 461);
            return;
        }
    } else {
        // Unlike the channels, client ports have no default: without them there is nowhere to
        // send.
        std::size_t const at = lowerTransport.find("client_port=");
        if (at == std::string::npos || !readPortPair(transport.substr(at + 12), clientRtp, clientRtcp) || clientRtp == 0) {
            connection.sendResponse(request, 461);
            return;
        }
    }

    // The session and its track: by the pre-suffix with the track in the suffix, else by the whole
    // path with its first track not yet set up. A looked-up session that no stream takes goes again.
    static_cast<void>(m_server.takeLookupRefusal());
    OnDemandSubsession* subsession = nullptr;
    MediaSession* const byPreSuffix = m_server.lookupServerMediaSession(urlPreSuffix, m_media == nullptr);
    if (byPreSuffix != nullptr) {
        m_server.adopt(byPreSuffix);
        subsession = byPreSuffix->subsession(urlSuffix);
    }
    MediaSession* media = byPreSuffix;
    // With pre-suffix "live" and suffix "cam", where "live" names no session or one without a
    // track "cam", the session "live/cam" is tried. Repeated SETUPs of that path take its tracks
    // one after another.
    if (subsession == nullptr) {
        std::string const whole = urlPreSuffix.empty() ? urlSuffix : urlPreSuffix + "/" + urlSuffix;
        media = m_server.lookupServerMediaSession(whole, m_media == nullptr);
        if (media != nullptr) {
            m_server.adopt(media);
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
    // The first lookup was not the one wanted. It is given back unless it is the session's own
    // media, which has to stay.
    if (byPreSuffix != nullptr && byPreSuffix != media && byPreSuffix != m_media)
        m_server.releaseMediaSession(byPreSuffix);
    // A client session plays tracks of one media session, so a second one is refused with 459, as
    // is a path whose tracks are all set up already. When nothing was found, the lookup supplies
    // the code.
    if (media == nullptr || subsession == nullptr || (m_media != nullptr && media != m_media)) {
        int const code = media == nullptr ? m_server.takeLookupRefusal() : 459;
        if (media != nullptr && media != m_media)
            m_server.releaseMediaSession(media);
        connection.sendResponse(request, code);
        return;
    }
    // The reference is taken once, with the first track found, and held until the destructor, even
    // if a later step of this SETUP fails.
    if (m_media == nullptr) {
        m_media = media;
        m_media->incrementReferenceCount();
    }
    // Reached by naming a track twice; the search by whole path skips the tracks already taken.
    if (std::any_of(m_streams.begin(), m_streams.end(), [&](auto const& s) { return s->subsession == subsession; })) {
        connection.sendResponse(request, 455);
        return;
    }

    auto stream = std::make_unique<Stream>();
    // Set before the source exists, so that on the early returns below ~Stream can hand the source
    // back to its subsession.
    stream->subsession = subsession;
    unsigned bitrate = 500;
    stream->source.reset(subsession->createNewStreamSource(m_id, bitrate));
    if (!stream->source) {
        stream->subsession = nullptr;
        connection.sendResponse(request, 404);
        return;
    }
    // Payload types from 96 up are the dynamic ones of RTP: track 1 gets 96, track 2 gets 97.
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
        auto destination = std::make_unique<TcpDestination>(&connection, static_cast<unsigned char>(first),
                                                            static_cast<unsigned char>(second));
        // The typed pointer is taken before the move empties destination.
        stream->tcp = destination.get();
        stream->destination = std::move(destination);
        answer = "RTP/AVP/TCP;unicast;destination=" + client + ";source=" + local +
                 ";interleaved=" + std::to_string(first) + "-" + std::to_string(second);
    } else {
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
        // Empties the socket until recvfrom would block; the sockets are non-blocking, or this
        // would hang the loop. The contents are ignored. On the RTCP socket, a packet from the
        // client's own host is a sign of life; the RTP socket is read just to keep its buffer from
        // filling. udp stays valid because the session's destructor removes these handlers before
        // the stream.
        auto drain = [this, udp](int socket, bool liveness) {
            unsigned char buffer[2048];
            sockaddr_in from{};
            socklen_t length = sizeof from;
            while (::recvfrom(socket, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length) >= 0) {
                if (liveness && from.sin_addr.s_addr == udp->clientHost())
                    noteLiveness();
                // recvfrom overwrites length, so it is restored for the next call.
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
    // Nothing after this can fail, so m_streams holds complete streams only.
    m_streams.push_back(std::move(stream));
    connection.sendResponse(request, 200,
                            "Transport: " + answer + "\r\nSession: " + sessionIdText(m_id) + ";timeout=" +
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
        // Text that is no number, and NaN, the one value unequal to itself, count as normal speed.
        if (end == scaleText.c_str() || !(scale == scale))
            scale = 1;
        // The first stream's track tests the scale for the whole session; the loop below gives the
        // same value to each stream.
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
            // Each stream gets its own copy of the requested times, so what one seek changes does
            // not become the request of the next. The answer carries the values of the last
            // stream.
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
        // Read after the seeks and before any sink is started below, so that for a stream not yet
        // playing they describe where its packets begin.
        info += "url=" + base + stream->subsession->trackId() + ";seq=" + std::to_string(stream->sink->currentSeqNo()) +
                ";rtptime=" + std::to_string(stream->sink->currentTimestamp());
    }
    std::string headers = rangeAnswer;
    if (scaled) {
        char text[32];
        std::snprintf(text, sizeof text, "Scale: %f\r\n", static_cast<double>(scale));
        headers += text;
    }
    headers += "Session: " + sessionIdText(m_id) + "\r\nRTP-Info: " + info + "\r\n";
    // Sent before the sinks start: over TCP the packets share this connection, and the client
    // should have the answer ahead of the first one.
    connection.sendResponse(request, 200, headers);
    for (auto const& stream : m_streams) {
        // A PLAY during playback seeks and changes the scale but does not start a running sink
        // twice. The empty callback means that nothing is done here when the source ends.
        if (!stream->sink->isPlaying()) {
            RtpSink* const sink = stream->sink.get();
            sink->startPlaying(*stream->source, [] {});
        }
    }
}

void Server::ClientSession::handleCmd_PAUSE(ClientConnection& connection, Request const& request)
{
    // pauseStream decides for each stream whether its sink is stopped; where it returns false the
    // packets go on. The client gets a 200 either way.
    for (auto const& stream : m_streams)
        if (stream->subsession->pauseStream(stream->source.get()))
            stream->sink->stopPlaying();
    connection.sendResponse(request, 200, "Session: " + sessionIdText(m_id) + "\r\n");
}

// Also answers SET_PARAMETER. The body is not looked at: the request serves as a keep-alive, and
// handleRequest has already noted the sign of life.
void Server::ClientSession::handleCmd_GET_PARAMETER(ClientConnection& connection, Request const& request)
{
    connection.sendResponse(request, 200, "Session: " + sessionIdText(m_id) + "\r\n");
}

} // namespace rtsp
