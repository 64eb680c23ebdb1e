// The SOAP part types: the mark of SOAP parts, and the bases of every body and header block.
#pragma once

#include "xml/xml_element.h"
#include "xml/xml_namespaces.h"

// Marks an XML-bound object as a SOAP part; adds nothing.
class SOAPElement : public XMLElement {};

// The base of every message body, of SOAPFault and of every part of a fault.
class SOAPBody : public virtual SOAPElement {
public:
    // The namespace URIs that this body needs declared on the Envelope element; none by default.
    virtual XMLNamespaceURIs namespaces() const { return {}; }
};

// The base of every header block.
class SOAPHeader : public virtual SOAPElement {};
