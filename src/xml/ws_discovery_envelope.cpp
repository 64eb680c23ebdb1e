// The envelope of every WS-Discovery datagram.
#include "xml/ws_discovery_envelope.h"

#include "text/uuid.h"
#include "xml/namespace_names.h"
#include "xml/ws_addressing_headers.h"
#include "xml/ws_app_sequence_header.h"
#include "xml/ws_discovery_bodies.h"
#include "xml/xml_element.h"

#include <boost/uuid/uuid_io.hpp>
#include <libxml/tree.h>
#include <wx/debug.h>

// Builds, reads and checks discovery envelopes on top of the general WS envelope. For sending, the
// action constructor lays out headers and body, the caller fills in what depends on the exchange,
// prepareONVIFtoXML() adds the sequence, and aboutToGenerateXml() refuses an incomplete message.
// For receiving, parse() starts from an envelope without content, and the parse hooks set the
// version, collect the AppSequence headers and complete a Probe. Headers and body are owned here,
// so the pointers the accessors hand out are borrowed.
WSDiscoveryEnvelope::WSDiscoveryEnvelope(WSDiscoveryVersion discoveryVersion)
    : WSEnvelope(WSActionHeader::NoAction), m_discoveryVersion(discoveryVersion)
{
}

WSDiscoveryEnvelope::WSDiscoveryEnvelope(WSActionHeader::Action action)
    : WSEnvelope(action), m_discoveryVersion(WSDiscovery2009)
{
    if (action == WSActionHeader::NoAction)
        return;
    // Every message sent needs an identity of its own: peers drop repeats by it and the recorder
    // drops its own datagrams by it, so an empty one would make all of them one message.
    auto messageId = std::make_unique<WSMessageIDHeader>();
    messageId->value = dvr::UString::fromASCII("urn:uuid:" + boost::uuids::to_string(dvr::UUID()));
    m_headers.push_back(std::move(messageId));
    m_headers.push_back(std::make_unique<WSReplyToHeader>());
    // ReplyTo and RelatesTo start empty, as places to fill in. An answer must get its RelatesTo
    // before writing, or aboutToGenerateXml() turns it down.
    m_headers.push_back(std::make_unique<WSRelatesToHeader>());
    auto to = std::make_unique<WSToHeader>();
    // The address follows from the body the base constructor has made, not from the action itself.
    // A Resolve fits neither branch and keeps an empty To, which has to be set to the discovery
    // address before it can be written.
    if (m_body != nullptr && (helloBody() != nullptr || byeBody() != nullptr || probeBody() != nullptr))
        to->value = dvr::discovery::toAddress;
    else if (probeMatchesBody() != nullptr || resolveMatchesBody() != nullptr)
        to->value = dvr::discovery::anonymousAddress;
    m_headers.push_back(std::move(to));
}

std::unique_ptr<WSDiscoveryEnvelope> WSDiscoveryEnvelope::parse(dvr::UString const& text)
{
    // The version given here is only a starting value; parseStarted() replaces it with what the
    // Envelope element declares.
    auto envelope = std::make_unique<WSDiscoveryEnvelope>(WSDiscovery2009);
    if (!envelope->startParse(text))
        return nullptr;
    return envelope;
}

// Without a MessageID header an envelope does not even equal itself, so messages lacking an
// identity are not taken for repeats of each other. Two headers with empty text do compare equal.
bool WSDiscoveryEnvelope::operator==(WSDiscoveryEnvelope const& other) const
{
    WSMessageIDHeader const* own = messageIdHeader();
    WSMessageIDHeader const* theirs = other.messageIdHeader();
    return own != nullptr && theirs != nullptr && own->value == theirs->value;
}

WSAppSequenceHeader* WSDiscoveryEnvelope::appSequenceHeader() const
{
    // The first AppSequence wins when a received message carries several.
    for (auto const& header : m_headers) {
        if (auto* sequence = dynamic_cast<WSAppSequenceHeader*>(header.get()))
            return sequence;
    }
    return nullptr;
}

// Like the other five body accessors, this doubles as a test of the message kind: it gives null
// for another body or none, and at most one of the six gives a body.
WSProbeBody* WSDiscoveryEnvelope::probeBody() const
{
    return dynamic_cast<WSProbeBody*>(m_body.get());
}

WSProbeMatchesBody* WSDiscoveryEnvelope::probeMatchesBody() const
{
    return dynamic_cast<WSProbeMatchesBody*>(m_body.get());
}

WSHelloBody* WSDiscoveryEnvelope::helloBody() const
{
    return dynamic_cast<WSHelloBody*>(m_body.get());
}

WSByeBody* WSDiscoveryEnvelope::byeBody() const
{
    return dynamic_cast<WSByeBody*>(m_body.get());
}

WSResolveBody* WSDiscoveryEnvelope::resolveBody() const
{
    return dynamic_cast<WSResolveBody*>(m_body.get());
}

WSResolveMatchesBody* WSDiscoveryEnvelope::resolveMatchesBody() const
{
    return dynamic_cast<WSResolveMatchesBody*>(m_body.get());
}

// A missing header and an empty one look alike here; operator== goes to the header itself because
// it needs the difference.
dvr::UString WSDiscoveryEnvelope::messageId() const
{
    WSMessageIDHeader const* header = messageIdHeader();
    return header != nullptr ? header->value : dvr::UString();
}

dvr::UString WSDiscoveryEnvelope::replyTo() const
{
    WSReplyToHeader const* header = replyToHeader();
    return header != nullptr ? header->address : dvr::UString();
}

dvr::UString WSDiscoveryEnvelope::relatesTo() const
{
    WSRelatesToHeader const* header = relatesToHeader();
    return header != nullptr ? header->value : dvr::UString();
}

dvr::UString WSDiscoveryEnvelope::to() const
{
    WSToHeader const* header = toHeader();
    return header != nullptr ? header->value : dvr::UString();
}

// Has to run before a Hello or Bye is written, with an instance id other than 0, or
// aboutToGenerateXml() refuses the message. Calling it again updates the same header instead of
// adding a second.
void WSDiscoveryEnvelope::prepareONVIFtoXML(std::uint32_t instanceId, std::uint32_t messageNumber)
{
    WSAppSequenceHeader* sequence = appSequenceHeader();
    if (sequence == nullptr) {
        auto added = std::make_unique<WSAppSequenceHeader>();
        // Taken before the move; the header object stays where it is when its ownership passes to
        // the list, so the pointer remains valid below.
        sequence = added.get();
        m_headers.push_back(std::move(added));
    }
    sequence->instanceId = instanceId;
    sequence->messageNumber = messageNumber;
}

bool WSDiscoveryEnvelope::aboutToGenerateXml() const
{
    // Stays true for kinds without a rule of their own, such as a Probe.
    bool passes = true;
    if (WSProbeMatchesBody const* matches = probeMatchesBody())
        passes = !relatesTo().empty() && matches->probeMatches().size() == 1;
    else if (WSResolveBody const* resolve = resolveBody())
        passes =
            toHeader() != nullptr && to() == dvr::discovery::toAddress && !resolve->endpointReference.address.empty();
    else if (resolveMatchesBody() != nullptr)
        passes = !relatesTo().empty();
    else if (helloBody() != nullptr || byeBody() != nullptr)
        passes = appSequenceHeader() != nullptr && appSequenceHeader()->instanceId != 0;
    // wxCHECK_MSG returns false in release builds too; only the report of the failed check depends
    // on the build.
    wxCHECK_MSG(passes, false, "a discovery message is written without what its kind requires");
    return true;
}

void WSDiscoveryEnvelope::addEnvelopeNamespaces(_xmlNode* envelope) const
{
    // The base goes first so that its prefixes keep their names; one asked for again below gets a
    // generated name instead.
    WSEnvelope::addEnvelopeNamespaces(envelope);
    XMLElement::addNamespace(envelope, ::addressingNamespace(m_discoveryVersion), "a", false);
    XMLElement::addNamespace(envelope, ::discoveryNamespace(m_discoveryVersion), "d", false);
    XMLElement::addNamespace(envelope, "http://www.onvif.org/ver10/network/wsdl", "dn", false);
    XMLElement::addNamespace(envelope, "http://www.onvif.org/ver10/device/wsdl", "tds", false);
}

void WSDiscoveryEnvelope::parseStarted(_xmlDoc* doc)
{
    // Only the 2009/01 discovery namespace is looked for. An Envelope that does not declare it
    // counts as 2005, even if it declares no discovery namespace at all.
    _xmlNode* root = XMLElement::docRoot(doc);
    bool const prefixed = root != nullptr && !XMLElement::namespacePrefix(dvr::xmlns::discovery, root).empty();
    m_discoveryVersion = prefixed ? WSDiscovery2009 : WSDiscovery2005;
}

std::vector<std::unique_ptr<SOAPHeader>> WSDiscoveryEnvelope::parseHeaders(_xmlNode* headerElement)
{
    // The base reads the headers it knows, and a second pass over the same children picks out
    // AppSequence. These therefore stand at the end of the list, wherever they were in the
    // message.
    std::vector<std::unique_ptr<SOAPHeader>> headers = WSEnvelope::parseHeaders(headerElement);
    if (headerElement == nullptr)
        return headers;
    for (_xmlNode* child = headerElement->children; child != nullptr; child = child->next) {
        if (!XMLElement::isElement("AppSequence", child))
            continue;
        auto sequence = std::make_unique<WSAppSequenceHeader>();
        sequence->parse(child);
        headers.push_back(std::move(sequence));
    }
    return headers;
}

// Fills in a received Probe's defaults once headers and body are in place, so the code that
// answers needs no special cases: replyTo() is then not empty and the scopes have a matching rule.
// Other kinds stay as read.
void WSDiscoveryEnvelope::parseFinished()
{
    WSEnvelope::parseFinished();
    WSProbeBody* probe = probeBody();
    if (probe == nullptr)
        return;
    if (WSReplyToHeader* reply = replyToHeader()) {
        // The 2004/08 anonymous address of 2005/04 clients asks for the same as the 1.0 one.
        if (reply->address.empty() || reply->address == dvr::discovery::anonymousAddress2004)
            reply->address = dvr::discovery::anonymousAddress;
    } else {
        auto added = std::make_unique<WSReplyToHeader>();
        added->address = dvr::discovery::anonymousAddress;
        m_headers.push_back(std::move(added));
    }
    // Set even when the Probe names no scopes; a rule the sender gave is kept.
    if (probe->scopes.matchByA.empty())
        probe->scopes.matchByA = dvr::discovery::rfc3986Rule;
}
