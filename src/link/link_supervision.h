// dvr::LinkSupervision: what the refresh of a recorder link keeps between its passes: the close
// request, the handshake's start, the keep-alive deadline and the delay of the next re-opening.
#pragma once

#include <atomic>
#include <ctime>
#include <mutex>
#include <optional>

namespace dvr {

// The supervision state of one link. Owned by the link (dvrDevice_client). The refresh (main thread)
// steps it; the client thread renews the keep-alive and asks for closes; the threads that open and
// close the link start the handshake and reset the delay. Its lock guards the keep-alive deadline and
// the pending ping and is never held while taking another; the rest are atomics, but the last
// reconnect attempt, which the refresh alone uses.
class LinkSupervision {
public:
    // What the keep-alive asks of the refresh.
    enum class KeepAlive { Nothing, Ping, CloseLost };

    LinkSupervision() = default;
    LinkSupervision(LinkSupervision const&) = delete;
    LinkSupervision& operator=(LinkSupervision const&) = delete;

    // Closes the link at the next refresh.
    void requestClose() { m_closeRequested.store(true); }
    // Whether a close was requested since the last call.
    bool takeCloseRequest() { return m_closeRequested.exchange(false); }

    void startHandshake(std::time_t now) { m_handshakeStart.store(now); }
    // The handshake has run longer than timeoutS (s).
    bool handshakeOverdue(std::time_t now, int timeoutS) const { return now - m_handshakeStart.load() > timeoutS; }

    // Every received line proves the link alive: the deadline moves to half the time-out (s) from now
    // and no ping is awaited.
    void alive(std::time_t now, int timeoutS);
    // Forgets an awaited ping (the link is closed by hand).
    void forgetPing();
    // One refresh pass of a link past its handshake: past the deadline, a pending ping means the link
    // is lost; otherwise the deadline moves on and a ping is awaited, sent only while connected.
    KeepAlive step(std::time_t now, int timeoutS, bool connected);

    // The delay (s) of a lost link's next re-opening when it is due at now (s since 1970): half a
    // second more than the delay after the last attempt; none before.
    std::optional<float> reconnectDue(double now) const;
    // An attempt was made at now with that delay: the next waits 1.3 times as long, up to about 30 s.
    void reconnectAttempted(double now, float delay);
    // The link was closed: the next re-opening waits 1 s.
    void resetReconnectDelay() { m_reconnectDelay.store(1.0f); }

private:
    std::mutex m_aliveLock; // guards the two below
    std::time_t m_aliveDeadline = 0;
    bool m_pingPending = false;
    std::atomic<std::time_t> m_handshakeStart{std::time(nullptr)};
    std::atomic<bool> m_closeRequested{false};
    double m_lastReconnectAttempt = 0;         // s since 1970; refresh thread only
    std::atomic<float> m_reconnectDelay{1.0f}; // s; reset by any closing thread, grown by refresh
};

} // namespace dvr
