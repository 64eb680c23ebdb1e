// The SOAP message container.
#include "xml/soap_envelope.h"

#include "xml/namespace_names.h"
#include "xml/soap_fault.h"

#include <libxml/tree.h>

namespace {

// True for either SOAP version, whatever m_version holds, so an envelope set to SOAP12 still reads
// a SOAP 1.1 message.
bool inSoapNamespace(xmlNode* node)
{
    dvr::UString const ns = XMLElement::nameSpace(node);
    return ns == dvr::xmlns::soap11 || ns == dvr::xmlns::soap12;
}

} // namespace

// A null fault leaves the envelope without a body: fault() is then null and toXml calls
// addBodyXml.
SOAPEnvelope::SOAPEnvelope(std::unique_ptr<SOAPFault> fault) : m_body(std::move(fault)) {}

SOAPEnvelope::~SOAPEnvelope()
{
    // Members are destroyed only after this destructor's body has run, so headers and body are
    // dropped by hand here, while the document they may still point into exists.
    for (auto& header : m_headers)
        header.reset();
    m_body.reset();
    freeDocument();
}

std::unique_ptr<SOAPEnvelope> SOAPEnvelope::parse(dvr::UString const& text)
{
    auto envelope = std::make_unique<SOAPEnvelope>();
    if (!envelope->startParse(text))
        return nullptr;
    return envelope;
}

bool SOAPEnvelope::startParse(dvr::UString const& text)
{
    freeDocument();
    m_document = XMLElement::toDoc(text);
    // From here on m_document owns the tree, so a refusal below needs no clean-up: the next
    // startParse or the destructor frees it.
    if (m_document == nullptr)
        return false;
    // SOAP messages carry no document type declaration.
    if (m_document->intSubset != nullptr || m_document->extSubset != nullptr)
        return false;
    xmlNode* root = XMLElement::docRoot(m_document);
    if (root == nullptr || !XMLElement::isElement("Envelope", root) || !inSoapNamespace(root))
        return false;
    // m_document is already set, so the hook can call namespacePrefix.
    parseStarted(m_document);
    for (xmlNode* child = root->children; child != nullptr; child = child->next) {
        if (XMLElement::isElement("Header", child)) {
            m_headers = parseHeaders(child);
        } else if (XMLElement::isElement("Body", child)) {
            for (xmlNode* part = child->children; part != nullptr; part = part->next) {
                // A Fault element in a foreign namespace is ordinary content and is left to
                // parseBody.
                if (!XMLElement::isElement("Fault", part) || !inSoapNamespace(part))
                    continue;
                std::unique_ptr<SOAPFault> fault = createFault();
                // The plain pointer is taken before the move empties fault; m_body owns the object
                // while it parses. With two Faults the later one replaces the earlier.
                SOAPFault* parsed = fault.get();
                m_body = std::move(fault);
                if (parsed != nullptr)
                    parsed->parse(part);
            }
            // Reached with no body when there was no SOAP Fault, or when an overridden createFault
            // returned null.
            if (!m_body)
                m_body = parseBody(child);
        }
    }
    parseFinished();
    return true;
}

dvr::UString SOAPEnvelope::toXml() const
{
    if (!aboutToGenerateXml())
        return {};
    xmlNode* envelope = XMLElement::newNode("Envelope");
    xmlDoc* doc = XMLElement::toDoc(envelope);
    if (doc == nullptr) {
        // No document took the node over, so it must be freed here.
        xmlFreeNode(envelope);
        return {};
    }
    dvr::UString const ns = namespaceName();
    // The declaration has to exist on the element before the element can be put in that namespace.
    xmlSetNs(envelope, XMLElement::addNamespace(envelope, ns, "s", true));
    addEnvelopeNamespaces(envelope);
    if (!m_headers.empty()) {
        xmlNode* headerElement = XMLElement::addChild(envelope, "Header", ns, dvr::UString());
        // Entries are used unchecked, so the list must not hold null.
        for (auto const& header : m_headers)
            header->addXml(headerElement);
    }
    xmlNode* bodyElement = XMLElement::addChild(envelope, "Body", ns, dvr::UString());
    if (m_body) {
        // Declared on the Envelope before the body writes itself, so its elements can use these
        // namespaces.
        for (auto const& uri : m_body->namespaces())
            XMLElement::addNamespace(envelope, uri, dvr::UString(), false);
        m_body->addXml(bodyElement);
    } else {
        addBodyXml(bodyElement);
    }
    return XMLElement::toString(doc, true);
}

SOAPFault* SOAPEnvelope::fault() const
{
    // The cast gives null both for an ordinary body and for no body at all.
    return dynamic_cast<SOAPFault*>(m_body.get());
}

dvr::UString SOAPEnvelope::namespaceName(Version version)
{
    return version == SOAP11 ? dvr::UString(dvr::xmlns::soap11) : dvr::UString(dvr::xmlns::soap12);
}

dvr::UString SOAPEnvelope::namespacePrefix(dvr::UString const& nsURI) const
{
    xmlNode* root = XMLElement::docRoot(m_document);
    return root == nullptr ? dvr::UString() : XMLElement::namespacePrefix(nsURI, root);
}

void SOAPEnvelope::addXml(_xmlNode*) const {}

void SOAPEnvelope::parse(_xmlNode*) {}

std::unique_ptr<SOAPFault> SOAPEnvelope::createFault() const
{
    return std::make_unique<SOAPFault>();
}

void SOAPEnvelope::addEnvelopeNamespaces(_xmlNode*) const {}

void SOAPEnvelope::addBodyXml(_xmlNode*) const {}

void SOAPEnvelope::parseStarted(_xmlDoc*) {}

std::vector<std::unique_ptr<SOAPHeader>> SOAPEnvelope::parseHeaders(_xmlNode*)
{
    // Without an override, the content of a Header element is not kept.
    return {};
}

std::unique_ptr<SOAPBody> SOAPEnvelope::parseBody(_xmlNode*)
{
    // A plain SOAPEnvelope therefore reads only faults; any other message parses successfully with
    // a null body.
    return nullptr;
}

void SOAPEnvelope::parseFinished() {}

void SOAPEnvelope::freeDocument()
{
    if (m_document != nullptr)
        xmlFreeDoc(m_document);
    // Cleared so that a later call, such as the destructor's after a parse, does not free the same
    // tree twice.
    m_document = nullptr;
}
