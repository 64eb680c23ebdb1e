// The SOAP message container: SOAP 1.1 and 1.2 text read into header objects and one body object,
// and such objects written back as SOAP 1.2 text, through hooks that message families override.
#pragma once

#include "xml/soap_element.h"

#include <memory>
#include <vector>

class SOAPFault;

// Owns its headers, its body (a SOAPFault for a fault message) and the document of the last parse,
// which hooks and namespacePrefix may use while the envelope lives. Used by the one thread that
// builds, parses, writes and destroys it; no locks.
class SOAPEnvelope : public virtual XMLElement {
public:
    enum Version { SOAP11 = 0, SOAP12 = 1 };

    SOAPEnvelope() = default;
    // A fault message; the envelope owns the fault.
    explicit SOAPEnvelope(std::unique_ptr<SOAPFault> fault);
    ~SOAPEnvelope() override;
    SOAPEnvelope(SOAPEnvelope const&) = delete;
    SOAPEnvelope& operator=(SOAPEnvelope const&) = delete;

    // A new envelope parsed from text, or null when startParse refuses it.
    static std::unique_ptr<SOAPEnvelope> parse(dvr::UString const& text);

    // Parses text into this envelope. False for text that is not well-formed, carries a DOCTYPE, has
    // no root, or whose root is not an Envelope in the SOAP 1.1 or 1.2 namespace. Never changes the
    // version. Inside an accepted envelope nothing fails.
    bool startParse(dvr::UString const& text);
    // The envelope as SOAP text of its version (all declarations on the Envelope element); "" when
    // aboutToGenerateXml refuses.
    dvr::UString toXml() const;

    SOAPFault* fault() const;
    bool isFault() const { return fault() != nullptr; }
    Version version() const { return m_version; }
    void setVersion(Version version) { m_version = version; }
    // The SOAP 1.1 URI for SOAP11, the SOAP 1.2 URI for any other value.
    static dvr::UString namespaceName(Version version);
    dvr::UString namespaceName() const { return namespaceName(m_version); }
    // The prefix the parsed document declares for nsURI in scope of its root; "" without a document.
    dvr::UString namespacePrefix(dvr::UString const& nsURI) const;

    // The header objects in document order, and the body (null when none); the envelope owns them.
    std::vector<std::unique_ptr<SOAPHeader>> const& headers() const { return m_headers; }
    SOAPBody* body() const { return m_body.get(); }
    // Destroys the body held and takes the new one.
    void setBody(std::unique_ptr<SOAPBody> newBody) { m_body = std::move(newBody); }

    // An envelope's entry points are startParse and toXml; these do nothing.
    void addXml(_xmlNode* parent) const override;
    void parse(_xmlNode* node) override;

protected:
    // First step of toXml: false makes it write nothing.
    virtual bool aboutToGenerateXml() const { return true; }
    // A new fault object for each Fault element in a Body.
    virtual std::unique_ptr<SOAPFault> createFault() const;
    // Declares further namespaces on the Envelope element, after "s", before Header and Body exist.
    virtual void addEnvelopeNamespaces(_xmlNode* envelope) const;
    // Writes the Body's content when the envelope holds no body.
    virtual void addBodyXml(_xmlNode* bodyElement) const;
    // The root was accepted; nothing of it is read yet.
    virtual void parseStarted(_xmlDoc* doc);
    // Header objects of a Header element; they replace the header list.
    virtual std::vector<std::unique_ptr<SOAPHeader>> parseHeaders(_xmlNode* headerElement);
    // The body of a Body element that held no SOAP Fault, or null.
    virtual std::unique_ptr<SOAPBody> parseBody(_xmlNode* bodyElement);
    // Last step of a successful parse.
    virtual void parseFinished();

    Version m_version = SOAP12;
    std::vector<std::unique_ptr<SOAPHeader>> m_headers;
    std::unique_ptr<SOAPBody> m_body;
    _xmlDoc* m_document = nullptr;

private:
    void freeDocument();
};
