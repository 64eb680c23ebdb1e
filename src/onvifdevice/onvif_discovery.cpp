// The WS-Discovery side of the ONVIF server device.
#include "onvifdevice/onvif_discovery.h"

#include "network/ip_address.h"
#include "network/network.h"
#include "network/udp_socket.h"
#include "text/utf8.h"
#include "xml/ws_addressing_headers.h"
#include "xml/ws_discovery_element.h"
#include "xml/ws_discovery_envelope.h"

#include <wx/log.h>

#include <chrono>
#include <exception>
#include <mutex>
#include <random>

namespace dvr {

namespace {

// Announces the device with a Hello and answers Probe and Resolve datagrams, all on one background
// thread. start copies the description and launches run, which opens the socket, sends the Hello
// and polls; each datagram goes to handle, and replies leave through send, which keeps them so
// that isOwnMessage can recognise an echo. The description and the kept messages need no lock:
// start writes the description only while no thread exists, and the rest belongs to the thread.
// The place and the version counter are shared by all instances in the process.
std::mutex s_placeLock;
ONVIFDiscoveryPlace s_place; // guarded by s_placeLock
std::atomic<std::uint32_t> s_metadataVersion{1};

} // namespace

ONVIFDiscovery::ONVIFDiscovery(std::atomic<bool> const& discoverable) : m_discoverable(discoverable)
{
}

ONVIFDiscovery::~ONVIFDiscovery()
{
    // Destroying a joinable std::thread ends the program, and the thread uses this object's
    // members until it is joined.
    stop();
}

void ONVIFDiscovery::setPlace(ONVIFDiscoveryPlace const& place)
{
    std::lock_guard const lock(s_placeLock);
    s_place = place;
}

ONVIFDiscoveryPlace ONVIFDiscovery::place()
{
    std::lock_guard const lock(s_placeLock);
    return s_place;
}

std::uint32_t ONVIFDiscovery::nextMetadataVersion()
{
    // fetch_add returns the value before the addition: the first caller gets 1, the next 2, and
    // concurrent callers never get the same number.
    return s_metadataVersion.fetch_add(1);
}

bool ONVIFDiscovery::start(WSProbeMatch const& description, ONVIFDiscoveryPlace const& place)
{
    // A thread whose run has already returned, for example after a failed bind, is still joinable,
    // so stop is needed before the next start succeeds.
    if (m_thread.joinable())
        return false;
    m_probeMatch = description;
    // stop leaves the flag set; without this reset a second run would leave its receive loop at
    // once.
    m_stopRequested = false;
    // place is captured by value because the thread may outlive the caller's object. An exception
    // that left the thread function would end the program, hence the two handlers.
    m_thread = std::thread([this, place] {
        try {
            run(place);
        } catch (std::exception const& error) {
            wxLogError("ONVIF discovery ended: %s", error.what());
        } catch (...) {
            wxLogError("ONVIF discovery ended");
        }
    });
    return true;
}

void ONVIFDiscovery::stop()
{
    // Set before the join, as the thread leaves its loops only when it sees the flag.
    m_stopRequested = true;
    if (m_thread.joinable())
        m_thread.join();
}

void ONVIFDiscovery::randomDelay()
{
    static thread_local std::minstd_rand random(std::random_device{}());
    auto const until = std::chrono::steady_clock::now() +
                       std::chrono::milliseconds(std::uniform_int_distribution<int>(0, sc_maxReplyDelayMs - 1)(random));
    // Sleeps in steps of min(20, 5) = 5 ms towards a target of 0 to 499 ms, so a stop is noticed
    // within about one step.
    while (!m_stopRequested && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(sc_pollMs, 5)));
}

void ONVIFDiscovery::run(ONVIFDiscoveryPlace place)
{
    std::unique_ptr<dvrNetworkServer> socket(dvrNetworkServer::create());
    // Without the port or the group there is no discovery until the next start.
    if (!socket || !socket->bind(place.port, SocketType::Datagram) ||
        (!place.group.empty() && !socket->joinMulticastGroup(place.group.c_str())))
        return;
    dvrIPAddress const announce(UString::fromUTF8(place.destination.empty() ? place.group : place.destination),
                                place.destinationPort != 0 ? place.destinationPort : place.port);
    // Read once for the Hello, but again for each message in handle: switching the flag on later
    // enables replies without sending a Hello.
    if (m_discoverable) {
        randomDelay();
        auto hello = std::make_unique<WSDiscoveryEnvelope>(WSActionHeader::Hello);
        if (auto* body = hello->helloBody()) {
            static_cast<WSDiscoveryTarget&>(*body) = static_cast<WSDiscoveryTarget const&>(m_probeMatch);
        }
        send(std::move(hello), announce);
    }
    std::vector<char> buffer(65536);
    while (!m_stopRequested && socket->isSocketGood()) {
        std::fill(buffer.begin(), buffer.end(), '\0');
        dvrIPAddress sender;
        int const received =
            socket->receiveData(buffer.data(), static_cast<unsigned>(buffer.size() - 1), nullptr, true, &sender);
        if (received <= 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(sc_pollMs));
            continue;
        }
        handle(std::string(buffer.data(), static_cast<std::size_t>(received)), sender);
    }
}

void ONVIFDiscovery::handle(std::string const& text, dvrIPAddress const& sender)
{
    if (text.empty() || utf8_check(text.c_str()) != nullptr)
        return;
    std::unique_ptr<WSDiscoveryEnvelope> const envelope = WSDiscoveryEnvelope::parse(UString::fromUTF8(text));
    if (!envelope || isOwnMessage(*envelope) || !m_discoverable)
        return;
    // The reply repeats this id in its RelatesTo header, so a request without one could not be
    // matched to an answer.
    UString const messageId = envelope->messageId();
    if (messageId.empty())
        return;
    if (WSProbeBody const* probe = envelope->probeBody()) {
        UString const to = envelope->to();
        UString const replyTo = envelope->replyTo();
        // Replies go only to the datagram's sender, so a ReplyTo that names any other address is
        // left unanswered; a missing one counts as anonymous.
        bool const addressed = to == UString(discovery::toAddress) || to == UString(discovery::toAddress2005);
        bool const anonymous = replyTo.empty() || replyTo == UString(discovery::anonymousAddress);
        if (!addressed || !anonymous || !m_probeMatch.matches(probe))
            return;
        randomDelay();
        auto matches = std::make_unique<WSDiscoveryEnvelope>(WSActionHeader::ProbeMatches);
        if (auto* relates = matches->relatesToHeader())
            relates->value = messageId;
        if (auto* body = matches->probeMatchesBody())
            body->add(m_probeMatch);
        send(std::move(matches), sender);
        return;
    }
    if (WSResolveBody const* resolve = envelope->resolveBody()) {
        if (resolve->endpointReference.address != m_probeMatch.endpointReference.address)
            return;
        auto matches = std::make_unique<WSDiscoveryEnvelope>(WSActionHeader::ResolveMatches);
        if (auto* relates = matches->relatesToHeader())
            relates->value = messageId;
        if (auto* body = matches->resolveMatchesBody())
            body->add(m_probeMatch.toResolveMatch());
        send(std::move(matches), sender);
    }
}

bool ONVIFDiscovery::isOwnMessage(WSDiscoveryEnvelope const& envelope) const
{
    for (std::unique_ptr<WSDiscoveryEnvelope> const& sent : m_sentMessages) {
        if (*sent == envelope)
            return true;
    }
    return false;
}

void ONVIFDiscovery::send(std::unique_ptr<WSDiscoveryEnvelope> envelope, dvrIPAddress const& destination)
{
    // Stamping comes before both serialising and keeping, so the kept envelope carries the same
    // headers as the one sent. The number runs on across restarts of this object, as the instance
    // id stays 1.
    envelope->prepareONVIFtoXML(m_instanceId, m_messageNumber++);
    std::string const text = envelope->toXml().getUTF8();
    // The first ten stay for the device's life and the newest takes the last place, so the memory
    // stays bounded.
    if (m_sentMessages.size() >= sc_keptMessages)
        m_sentMessages.pop_back();
    m_sentMessages.push_back(std::move(envelope));
    if (text.empty())
        return;
    std::unique_ptr<dvrUDPSocket> socket(dvrUDPSocket::create(0, dvrUDPSocket::UNICAST));
    if (!socket || !socket->isValid())
        return;
    socket->setDestination(destination);
    int error = 0;
    socket->sendPacket(text.data(), static_cast<unsigned>(text.size()), &error);
}

} // namespace dvr
