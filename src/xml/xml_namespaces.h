// Namespace bindings and lists of them: the bindings in scope at a node, and the URIs a message body
// needs declared on the SOAP Envelope element.
#pragma once

#include "text/ustring.h"

#include <vector>

// One binding of a prefix (without colon) to a namespace URI. A copyable value.
struct XMLNamespace {
    dvr::UString prefix;
    dvr::UString uri;
};

// Bindings in the order they were gathered; a prefix or URI may appear more than once.
class XMLNamespaces : public std::vector<XMLNamespace> {
public:
    using std::vector<XMLNamespace>::vector;

    // The prefix of the first binding of uri, or "".
    dvr::UString prefix(dvr::UString const& uri) const;
    // The URI of the first binding of prefix, or "".
    dvr::UString uri(dvr::UString const& prefix) const;
};

// Namespace URIs in order, duplicates kept.
class XMLNamespaceURIs : public std::vector<dvr::UString> {
public:
    using std::vector<dvr::UString>::vector;

    // Appends every URI of other, in its order, duplicates included.
    XMLNamespaceURIs& operator+=(XMLNamespaceURIs const& other);
};
