// The envelope of web-service messages.
#include "xml/ws_envelope.h"

#include "xml/namespace_names.h"
#include "xml/ws_addressing_headers.h"
#include "xml/ws_body.h"
#include "xml/ws_notification.h"
#include "xml/ws_security.h"

#include <libxml/tree.h>

namespace {

std::unique_ptr<WSHeader> createHeader(xmlNode* child)
{
    if (XMLElement::isElement("Security", child))
        return std::make_unique<WSSecurityHeader>();
    if (XMLElement::isElement("Action", child))
        return std::make_unique<WSActionHeader>();
    if (XMLElement::isElement("MessageID", child))
        return std::make_unique<WSMessageIDHeader>();
    if (XMLElement::isElement("ReplyTo", child))
        return std::make_unique<WSReplyToHeader>();
    if (XMLElement::isElement("To", child))
        return std::make_unique<WSToHeader>();
    if (XMLElement::isElement("RelatesTo", child))
        return std::make_unique<WSRelatesToHeader>();
    return nullptr;
}

} // namespace

WSEnvelope::WSEnvelope(WSActionHeader::Action action)
{
    if (action == WSActionHeader::NoAction)
        return;
    auto header = std::make_unique<WSActionHeader>(action);
    m_body = header->createBody(this);
    m_headers.push_back(std::move(header));
}

WSEnvelope::WSEnvelope(std::unique_ptr<SOAPFault> fault) : SOAPEnvelope(std::move(fault))
{
    if (dynamic_cast<WSFault*>(m_body.get()) != nullptr)
        m_headers.push_back(std::make_unique<WSActionHeader>(WSActionHeader::Fault));
}

std::unique_ptr<WSEnvelope> WSEnvelope::parse(dvr::UString const& text)
{
    auto envelope = std::make_unique<WSEnvelope>(WSActionHeader::NoAction);
    if (!envelope->startParse(text))
        return nullptr;
    return envelope;
}

template <typename Header> Header* WSEnvelope::firstHeader() const
{
    for (auto const& header : m_headers) {
        if (auto* typed = dynamic_cast<Header*>(header.get()))
            return typed;
    }
    return nullptr;
}

WSSecurityHeader* WSEnvelope::securityHeader() const
{
    return firstHeader<WSSecurityHeader>();
}

WSActionHeader* WSEnvelope::actionHeader() const
{
    return firstHeader<WSActionHeader>();
}

WSMessageIDHeader* WSEnvelope::messageIdHeader() const
{
    return firstHeader<WSMessageIDHeader>();
}

WSReplyToHeader* WSEnvelope::replyToHeader() const
{
    return firstHeader<WSReplyToHeader>();
}

WSToHeader* WSEnvelope::toHeader() const
{
    return firstHeader<WSToHeader>();
}

WSRelatesToHeader* WSEnvelope::relatesToHeader() const
{
    return firstHeader<WSRelatesToHeader>();
}

WSActionHeader::Action WSEnvelope::action() const
{
    WSActionHeader const* header = actionHeader();
    return header == nullptr ? WSActionHeader::NoAction : header->action;
}

void WSEnvelope::addEnvelopeNamespaces(_xmlNode* envelope) const
{
    if (version() == SOAP11) {
        XMLElement::addNamespace(envelope, dvr::xmlns::schemaInstance, "xsi", true);
    } else {
        XMLElement::addNamespace(envelope, dvr::xmlns::addressing, "wsa", true);
        XMLElement::addNamespace(envelope, dvr::xmlns::discovery, "d", true);
    }
    XMLElement::addNamespace(envelope, dvr::xmlns::schema, "xs", true);
    if (auto const* wsBody = dynamic_cast<WSBody const*>(m_body.get()))
        wsBody->addNamespaces(envelope);
}

std::vector<std::unique_ptr<SOAPHeader>> WSEnvelope::parseHeaders(_xmlNode* headerElement)
{
    std::vector<std::unique_ptr<SOAPHeader>> result;
    if (headerElement == nullptr)
        return result;
    for (xmlNode* child = headerElement->children; child != nullptr; child = child->next) {
        std::unique_ptr<WSHeader> header = createHeader(child);
        if (!header)
            continue;
        header->parse(child);
        result.push_back(std::move(header));
    }
    return result;
}

std::unique_ptr<SOAPBody> WSEnvelope::parseBody(_xmlNode* bodyElement)
{
    WSActionHeader const* header = actionHeader();
    if (header == nullptr || bodyElement == nullptr)
        return nullptr;
    std::unique_ptr<SOAPBody> created = header->createBody(this);
    auto* wsBody = dynamic_cast<WSBody*>(created.get());
    if (wsBody == nullptr)
        return nullptr;
    dvr::UString const element = wsBody->elementName();
    for (xmlNode* child = bodyElement->children; child != nullptr; child = child->next) {
        if (XMLElement::isElement(element, child))
            wsBody->parse(child);
    }
    return created;
}
