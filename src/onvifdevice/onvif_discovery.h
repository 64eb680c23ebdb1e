// dvr::ONVIFDiscovery: the WS-Discovery side of the ONVIF server device: a Hello when it starts, and
// answers to the probes and resolves that name it.
#pragma once

#include "text/ustring.h"
#include "xml/ws_discovery_bodies.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class WSDiscoveryEnvelope;
class dvrIPAddress;

namespace dvr {

// Where the discovery thread listens and where its Hello goes: UDP port 3702 and the group
// 239.255.255.250 on a real network; tests run inside a network namespace of their own or name the
// loopback address as destination.
struct ONVIFDiscoveryPlace {
    int port = 3702;
    // The multicast group joined; none when empty (tests on the loopback address).
    std::string group = "239.255.255.250";
    // The Hello's destination host and port; the group and port when empty and 0.
    std::string destination;
    int destinationPort = 0;
};

// Owned by the ONVIF device, which starts it with its capture and stops it with its capture. One
// thread per start, joined by stop (within sc_pollMs when idle, after the answer in progress
// otherwise); the description is fixed for each run. The discoverable flag is shared with the
// device's command thread.
class ONVIFDiscovery {
public:
    static constexpr int sc_pollMs = 20;
    // The random delay before a Hello and before each ProbeMatches stays below this (ms).
    static constexpr int sc_maxReplyDelayMs = 500;
    // The sent envelopes kept to recognise their echo.
    static constexpr std::size_t sc_keptMessages = 11;

    explicit ONVIFDiscovery(std::atomic<bool> const& discoverable);
    ~ONVIFDiscovery();
    ONVIFDiscovery(ONVIFDiscovery const&) = delete;
    ONVIFDiscovery& operator=(ONVIFDiscovery const&) = delete;

    // Starts a new thread announcing description; false when one runs already.
    bool start(WSProbeMatch const& description, ONVIFDiscoveryPlace const& place);
    void stop();
    bool running() const { return m_thread.joinable(); }

    // The place every device's discovery uses from its next start (tests set the loopback address).
    static void setPlace(ONVIFDiscoveryPlace const& place);
    static ONVIFDiscoveryPlace place();
    // The AppSequence MetadataVersion of the next start of any device: 1 for the first, then counting.
    static std::uint32_t nextMetadataVersion();

private:
    void run(ONVIFDiscoveryPlace place);
    // Answers one datagram when it is a probe or resolve that names this device.
    void handle(std::string const& text, dvrIPAddress const& sender);
    // Stamps, keeps (for the echo test) and sends the envelope to the destination.
    void send(std::unique_ptr<WSDiscoveryEnvelope> envelope, dvrIPAddress const& destination);
    bool isOwnMessage(WSDiscoveryEnvelope const& envelope) const;
    // Waits up to sc_maxReplyDelayMs, ending early on a stop request.
    void randomDelay();

    std::atomic<bool> const& m_discoverable;
    std::atomic<bool> m_stopRequested{false};
    std::thread m_thread;
    // The thread's own, between start and stop.
    WSProbeMatch m_probeMatch;
    std::vector<std::unique_ptr<WSDiscoveryEnvelope>> m_sentMessages;
    std::uint32_t const m_instanceId = 1;
    std::uint32_t m_messageNumber = 1;
};

} // namespace dvr
