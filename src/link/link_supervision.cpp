// dvr::LinkSupervision: the close request, handshake start, keep-alive and re-opening delay of a link.
#include "link/link_supervision.h"

namespace dvr {

void LinkSupervision::alive(std::time_t now, int timeoutS)
{
    std::lock_guard lock(m_aliveLock);
    m_aliveDeadline = now + timeoutS / 2;
    m_pingPending = false;
}

void LinkSupervision::forgetPing()
{
    std::lock_guard lock(m_aliveLock);
    m_pingPending = false;
}

LinkSupervision::KeepAlive LinkSupervision::step(std::time_t now, int timeoutS, bool connected)
{
    std::lock_guard lock(m_aliveLock);
    if (m_aliveDeadline >= now)
        return KeepAlive::Nothing;
    if (m_pingPending) {
        m_pingPending = false;
        return KeepAlive::CloseLost;
    }
    // With a 30 s time-out and the last line received at 100, the deadline is 115: a pass at 116
    // asks for a ping and sets 131, and a pass at 132 with no line in between returns CloseLost.
    m_aliveDeadline = now + timeoutS / 2;
    m_pingPending = true;
    return connected ? KeepAlive::Ping : KeepAlive::Nothing;
}

std::optional<float> LinkSupervision::reconnectDue(double now) const
{
    float const delay = m_reconnectDelay.load();
    // The last attempt starts at 0, so the first is due at once; after that, a delay of 1 s means
    // 1.5 s.
    if (now >= m_lastReconnectAttempt + delay + 0.5)
        return delay;
    return std::nullopt;
}

void LinkSupervision::reconnectAttempted(double now, float delay)
{
    m_lastReconnectAttempt = now;
    // Tested before growing: from 1 s the delay climbs to about 23.3, then 30.3, and stays there.
    if (delay < 30)
        m_reconnectDelay.store(delay * 1.3f);
}

} // namespace dvr
