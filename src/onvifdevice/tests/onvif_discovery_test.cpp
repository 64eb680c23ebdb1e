// The discovery thread on the loopback address: its Hello, the probes and resolves it answers from an
// ephemeral port, and those it leaves unanswered.
#include "onvif/service/onvif_scope_item.h"
#include "onvifdevice/onvif_discovery.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace {

// Runs the discovery thread against one UDP socket on the loopback address, which takes the place
// of both the multicast listeners and a client. The peer first receives the Hello, then sends
// probes and resolves and reads the answers on the same socket. The steps depend on their order:
// each answer is read before the next question, and the messages that must stay unanswered are
// followed by one that is answered.
char const endpoint[] = "urn:uuid:6f6e7669-6664-5000-8000-000000000001";

// A UDP socket of the test on 127.0.0.1.
class Peer {
public:
    Peer()
    {
        m_socket = ::socket(AF_INET, SOCK_DGRAM, 0);
        // The port stays 0, so bind takes a free one chosen by the system, and getsockname reads
        // back which one it was.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    ~Peer() { ::close(m_socket); }
    int port() const { return m_port; }

    void send(int port, std::string const& text) const
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(static_cast<std::uint16_t>(port));
        ::sendto(m_socket, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    // The next datagram within the time; "" when none came.
    std::string receive(std::chrono::milliseconds within) const
    {
        pollfd wanted{m_socket, POLLIN, 0};
        // A missing answer ends the wait after the given time, so a failure shows as an empty text
        // and not as a test that hangs. A poll error gives the same empty text.
        if (::poll(&wanted, 1, static_cast<int>(within.count())) <= 0)
            return {};
        // Larger than any UDP payload, so a datagram is never cut short.
        char buffer[65536];
        ssize_t const got = ::recv(m_socket, buffer, sizeof buffer, 0);
        return got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : std::string();
    }

private:
    int m_socket = -1;
    int m_port = 0;
};

// Empty scopes leave an empty Scopes element, which filters nothing: the first probe of the test
// is answered that way.
std::string probe(std::string const& id, std::string const& to, std::string const& scopes = "")
{
    // As the npm onvif package writes its probe: WS-Discovery 2005/04, no ReplyTo.
    return "<Envelope xmlns=\"http://www.w3.org/2003/05/soap-envelope\" "
           "xmlns:dn=\"http://www.onvif.org/ver10/network/wsdl\">"
           "<Header><wsa:MessageID xmlns:wsa=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\">" +
           id + "</wsa:MessageID><wsa:To xmlns:wsa=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\">" + to +
           "</wsa:To><wsa:Action xmlns:wsa=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\">"
           "http://schemas.xmlsoap.org/ws/2005/04/discovery/Probe</wsa:Action></Header><Body>"
           "<Probe xmlns=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\"><Types>dn:NetworkVideoTransmitter</Types>"
           "<Scopes>" +
           scopes + "</Scopes></Probe></Body></Envelope>";
}

// Written in the 2009/01 version of WS-Discovery with 2005/08 addressing, while the probe uses the
// older pair. Together they make the thread show that it reads both versions.
std::string resolve(std::string const& id, std::string const& address)
{
    return "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" "
           "xmlns:a=\"http://www.w3.org/2005/08/addressing\" "
           "xmlns:d=\"http://docs.oasis-open.org/ws-dd/ns/discovery/2009/01\"><s:Header>"
           "<a:Action>http://docs.oasis-open.org/ws-dd/ns/discovery/2009/01/Resolve</a:Action>"
           "<a:MessageID>" +
           id +
           "</a:MessageID><a:To>urn:docs-oasis-open-org:ws-dd:ns:discovery:2009:01</a:To>"
           "</s:Header><s:Body><d:Resolve><a:EndpointReference><a:Address>" +
           address + "</a:Address></a:EndpointReference></d:Resolve></s:Body></s:Envelope>";
}

bool has(std::string const& text, std::string const& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

SUITE(OnvifDiscovery)
{
    TEST(TheRecorderSaysHelloAndAnswersTheProbesAndResolvesThatNameIt)
    {
        using namespace std::chrono_literals;
        Peer peer;
        // Finds a port for the discovery, which needs the number in advance. The temporary peer
        // closes its socket when the lambda returns, and the number is then free to bind. The
        // other peer is still open, so the two ports differ.
        int const port = [] {
            Peer probeOnly;
            return probeOnly.port();
        }();
        std::atomic<bool> discoverable{true};
        dvr::ONVIFDiscovery discovery(discoverable);
        WSProbeMatch description;
        description.endpointReference.address = dvr::UString(endpoint);
        description.types.types.push_back(
            std::make_unique<WSDiscoveryType>(WSDiscoveryType::NetworkVideoTransmitterType));
        description.scopes.scopes.push_back(
            ONVIFScopeItem(ONVIFScopeItem::LocationCategory, dvr::US("finland")).clone());
        description.xAddrs.xAddrs.push_back(dvr::US("http://127.0.0.1:8080/onvif/device_service"));
        description.metadataVersion = 1;
        // The last two values are where the Hello is sent: the peer's own address and port instead
        // of a multicast group.
        REQUIRE CHECK(discovery.start(description, {port, "", "127.0.0.1", peer.port()}));

        std::string const hello = peer.receive(5s);
        // The searched text is the end of an action and the start of its closing tag, so it fits
        // whichever namespace version or prefix the answer uses.
        CHECK(has(hello, "/Hello</"));
        CHECK(has(hello, endpoint));
        CHECK(has(hello, "http://127.0.0.1:8080/onvif/device_service"));

        peer.send(port, probe("urn:uuid:0001", "urn:schemas-xmlsoap-org:ws:2005:04:discovery"));
        std::string const matches = peer.receive(5s);
        CHECK(has(matches, "/ProbeMatches</"));
        // The answer has to name the MessageID of the probe it belongs to, which is how a client
        // pairs the two.
        CHECK(has(matches, "urn:uuid:0001</"));
        CHECK(has(matches, "onvif://www.onvif.org/location/finland"));

        peer.send(port, resolve("urn:uuid:0002", endpoint));
        std::string const resolved = peer.receive(5s);
        CHECK(has(resolved, "/ResolveMatches</"));
        CHECK(has(resolved, "urn:uuid:0002</"));

        // Unanswered: another To, a scope of another place, an empty MessageID, another endpoint; each would have
        // been answered before the next answerable probe.
        peer.send(port, probe("urn:uuid:0003", "urn:other"));
        peer.send(port, probe("urn:uuid:0004", "urn:schemas-xmlsoap-org:ws:2005:04:discovery",
                              "onvif://www.onvif.org/location/mars"));
        peer.send(port, probe("", "urn:schemas-xmlsoap-org:ws:2005:04:discovery"));
        peer.send(port, resolve("urn:uuid:0005", "urn:uuid:00000000-0000-0000-0000-100000000000000"));
        // The envelope is of the 2005 version but the To is the 2009 one, and it is answered all
        // the same.
        peer.send(port, probe("urn:uuid:0006", "urn:docs-oasis-open-org:ws-dd:ns:discovery:2009:01"));
        std::string const next = peer.receive(5s);
        // The test's identifiers share their first 12 characters, and the 13th tells which message
        // was answered. Had one of the four above been answered, its answer would come first and
        // show 0003, for example. If nothing arrives, find gives npos and substr throws, which
        // also fails the test.
        CHECK_EQUAL("urn:uuid:0006", next.substr(next.find("urn:uuid:000"), 13));
        discovery.stop();
        CHECK(!discovery.running());
    }
}
