// The envelope of every WS-Discovery datagram: its version, its headers with the AppSequence header,
// and its typed body.
#pragma once

#include "xml/ws_discovery_element.h"
#include "xml/ws_envelope.h"

#include <cstdint>
#include <memory>

class WSAppSequenceHeader;
class WSByeBody;
class WSHelloBody;
class WSProbeBody;
class WSProbeMatchesBody;
class WSResolveBody;
class WSResolveMatchesBody;

// Owns its headers and body; used by the discovery thread alone. A received envelope takes its
// version from the Envelope element's declarations alone; one for sending is of version 2009/01.
class WSDiscoveryEnvelope : public WSEnvelope {
public:
    explicit WSDiscoveryEnvelope(WSDiscoveryVersion discoveryVersion);
    // For sending: the headers Action, MessageID (a new "urn:uuid:" of a random UUID), ReplyTo and
    // RelatesTo (empty) and To (the discovery address for Hello, Bye and Probe, the anonymous address
    // for the matches, else empty), and the action's body; nothing for NoAction.
    explicit WSDiscoveryEnvelope(WSActionHeader::Action action);

    // A new envelope, or null when the text is not a SOAP envelope. A Probe gets the anonymous ReplyTo
    // when it names none (the 2004/08 anonymous address reads as the 1.0 one) and the RFC 3986 rule.
    static std::unique_ptr<WSDiscoveryEnvelope> parse(dvr::UString const& text);

    WSDiscoveryVersion version() const { return m_discoveryVersion; }
    // Equal when both carry a MessageID header with the same text; an envelope without one equals none.
    bool operator==(WSDiscoveryEnvelope const& other) const;

    WSAppSequenceHeader* appSequenceHeader() const;
    WSProbeBody* probeBody() const;
    WSProbeMatchesBody* probeMatchesBody() const;
    WSHelloBody* helloBody() const;
    WSByeBody* byeBody() const;
    WSResolveBody* resolveBody() const;
    WSResolveMatchesBody* resolveMatchesBody() const;
    // The first header's text of each kind, "" without one.
    dvr::UString messageId() const;
    dvr::UString replyTo() const;
    dvr::UString relatesTo() const;
    dvr::UString to() const;

    // Adds an AppSequence header when there is none and sets its instance id and message number; the
    // sequence id stays as it was.
    void prepareONVIFtoXML(std::uint32_t instanceId, std::uint32_t messageNumber);

protected:
    // A ProbeMatches needs a RelatesTo and exactly one match, a Resolve the 2009/01 discovery To and an
    // address, a ResolveMatches a RelatesTo, a Hello or Bye an AppSequence with an instance id. A failed
    // check is a broken expectation and writes nothing.
    bool aboutToGenerateXml() const override;
    // The WS envelope's, then "a", the version's discovery namespace (under a generated prefix), "dn"
    // and "tds".
    void addEnvelopeNamespaces(_xmlNode* envelope) const override;
    void parseStarted(_xmlDoc* doc) override;
    // The WS headers, then every AppSequence header.
    std::vector<std::unique_ptr<SOAPHeader>> parseHeaders(_xmlNode* headerElement) override;
    void parseFinished() override;

private:
    WSDiscoveryVersion m_discoveryVersion;
};
