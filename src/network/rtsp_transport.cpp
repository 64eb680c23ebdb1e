// Local RTP ports and interleaved channels of RTSP sessions.
#include "network/rtsp_transport.h"

#include <algorithm>
#include <mutex>
#include <set>

namespace {

constexpr int firstClientPort = 12000;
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

} // namespace

int reserveUDPPort()
{
    PortPool& pool = portPool();
    std::lock_guard lock(pool.lock);
    int port = firstClientPort;
    for (int const used : pool.inUse) {
        if (used < port)
            continue;
        if (used != port)
            break;
        ++port;
    }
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
