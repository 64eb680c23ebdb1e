// Local RTP ports and interleaved channels of RTSP sessions.
#include "network/rtsp_transport.h"

#include "network/udp_socket.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <set>

namespace {

constexpr int firstClientPort = 12000;
constexpr int lastClientPort = 65535;
constexpr int maxChannel = 255;

struct PortPool {
    std::mutex lock;
    std::set<int> inUse;
};

PortPool& portPool()
{
    static PortPool s_pool;
    return s_pool;
}

// No socket of any program is bound to the port just now (a wildcard bind would fail on any of them).
bool bindable(int port)
{
    std::unique_ptr<dvrUDPSocket> const probe(dvrUDPSocket::create(port, dvrUDPSocket::UNICAST));
    return probe->isValid();
}

} // namespace

int reserveUDPPort()
{
    PortPool& pool = portPool();
    std::lock_guard lock(pool.lock);
    for (int port = firstClientPort; port <= lastClientPort; ++port) {
        if (pool.inUse.count(port) == 0 && bindable(port)) {
            pool.inUse.insert(port);
            return port;
        }
    }
    // Every port is bound somewhere: the first one this process does not hold; opening it will fail
    // and the session says so.
    int port = firstClientPort;
    while (pool.inUse.count(port) != 0)
        ++port;
    pool.inUse.insert(port);
    return port;
}

void releaseUDPPort(int port)
{
    PortPool& pool = portPool();
    std::lock_guard lock(pool.lock);
    pool.inUse.erase(port);
}

RTSPTransport::RTSPTransport(bool tcp) : m_tcp(tcp)
{
    if (!m_tcp)
        for (int& port : m_clientPorts)
            port = reserveUDPPort();
}

RTSPTransport::~RTSPTransport()
{
    for (int const port : m_clientPorts)
        if (port != 0)
            releaseUDPPort(port);
}

std::size_t RTSPTransport::slot(dvr::MediaType media, bool rtcp)
{
    return (media == dvr::MediaType::AUDIO ? 2u : 0u) + (rtcp ? 1u : 0u);
}

void RTSPTransport::assignChannels(dvr::MediaType media)
{
    for (bool const rtcp : {false, true}) {
        int& target = m_requestedChannels[slot(media, rtcp)];
        if (target >= 0)
            continue;
        for (int candidate = 0; candidate <= maxChannel; ++candidate) {
            if (std::find(m_requestedChannels.begin(), m_requestedChannels.end(), candidate) ==
                m_requestedChannels.end()) {
                target = candidate;
                break;
            }
        }
    }
}

void RTSPTransport::setChannels(dvr::MediaType media, int rtp, int rtcp)
{
    if (rtp >= 0 && rtp <= maxChannel)
        m_requestedChannels[slot(media, false)] = rtp;
    if (rtcp >= 0 && rtcp <= maxChannel)
        m_requestedChannels[slot(media, true)] = rtcp;
}

void RTSPTransport::clearChannels()
{
    m_requestedChannels.fill(-1);
}

int RTSPTransport::channel(dvr::MediaType media, bool rtcp) const
{
    return m_requestedChannels[slot(media, rtcp)];
}

int RTSPTransport::clientRtpPort(dvr::MediaType media) const
{
    return m_clientPorts[slot(media, false)];
}

int RTSPTransport::clientRtcpPort(dvr::MediaType media) const
{
    return m_clientPorts[slot(media, true)];
}

wxString RTSPTransport::createTransportString(dvr::MediaType media) const
{
    if (m_tcp)
        return wxString::Format("RTP/AVP/%s;unicast;%s=%d-%d", "TCP", "interleaved", channel(media, false),
                                channel(media, true));
    return wxString::Format("RTP/AVP/%s;unicast;%s=%d-%d", "UDP", "client_port", clientRtpPort(media),
                            clientRtcpPort(media));
}
