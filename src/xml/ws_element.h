// The bases shared by every WS header and WS body: the WS-Addressing namespace they write in, and the
// envelope that owns them.
#pragma once

#include "xml/soap_element.h"

class WSEnvelope;

// A mix-in of every WS header and body. The envelope pointer is not owned and may be null (every
// header, and every discovery body, has none).
class WSElement : public virtual SOAPElement {
public:
    explicit WSElement(WSEnvelope const* owner = nullptr) : envelope(owner) {}
    WSElement(WSElement const& other) = default;
    WSElement& operator=(WSElement const& other) = default;

    // The WS-Addressing 1.0 namespace; discovery elements name that of their version.
    virtual dvr::UString addressingNamespace() const;

    WSEnvelope const* envelope = nullptr;
};

// The base of every WS header block; the envelope that holds one owns it.
class WSHeader : public virtual SOAPHeader, public virtual WSElement {
public:
    WSHeader() : WSElement(nullptr) {}
};
