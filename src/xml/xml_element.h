// The base of every XML-bound object, and the static helpers over libxml2, libxslt and XPath that
// such objects write and read themselves with.
#pragma once

#include "text/ustring.h"
#include "xml/xml_namespaces.h"

#include <cstdint>
#include <vector>

struct _xmlDoc;
struct _xmlNode;
struct _xmlAttr;
struct _xmlNs;
struct _xsltStylesheet;

// An object that adds itself to a libxml2 tree (addXml) and fills itself from a node (parse). Holds
// no data; each subclass writes both operations with the helpers below.
//
// The helpers keep no state and may be called from any thread; a document and its nodes belong to one
// thread at a time. Reading never fails: a missing element, attribute or text reads as "", 0 or
// false. Every text returned is a copy. Names, values and URIs cross as UTF-8 bytes.
//
// Ownership of what the helpers return: a document from toDoc is the caller's (xmlFreeDoc); a node
// from newNode is the caller's until attached; children, attributes and namespace declarations belong
// to the tree; a stylesheet from parseStylesheet is the caller's (xsltFreeStylesheet).
class XMLElement {
public:
    virtual ~XMLElement() = default;

    // Writes this object into the tree at or below parent.
    virtual void addXml(_xmlNode* parent) const = 0;
    // Fills this object from node; never fails.
    virtual void parse(_xmlNode* node) = 0;

    // Documents and text.

    // Parses the text's UTF-8 bytes as a document from outside: no external entity, DTD or network
    // resource is loaded and no entity is substituted, whatever process-wide parser defaults other code
    // set; libxml2's own size and depth limits apply. Whitespace between elements stays as text nodes.
    // Malformed text, and a document whose DOCTYPE declares entities, give null.
    static _xmlDoc* toDoc(dvr::UString const& text);
    // The same, with whitespace-only text between elements dropped when blanks is Drop.
    enum class Blanks { Keep, Drop };
    static _xmlDoc* toDoc(dvr::UString const& text, Blanks blanks);
    // A new document of version 1.0 with node as its root element (unlinked from a former parent).
    static _xmlDoc* toDoc(_xmlNode* node);
    // The document as UTF-8 text: the XML declaration line, the tree unindented, a line feed. Frees the
    // document afterwards when freeDoc is true. A null document gives "".
    static dvr::UString toString(_xmlDoc* doc, bool freeDoc);
    // Moves node into a temporary document, writes it and frees it: the node is gone afterwards.
    static dvr::UString toString(_xmlNode* node);
    // The stylesheet applied to doc without parameters, written as toString(doc, false) writes; the
    // transformation may not write files, create folders or reach the network. "" when the
    // transformation fails. Frees doc when freeDoc is true; the stylesheet stays the caller's.
    static dvr::UString toString(_xmlDoc* doc, _xsltStylesheet* stylesheet, bool freeDoc);
    // The compiled stylesheet of a file, or null when missing or invalid.
    static _xsltStylesheet* parseStylesheet(dvr::UString const& path);
    // The root element, or null.
    static _xmlNode* docRoot(_xmlDoc* doc);

    // Building.

    // A new element without namespace or document; value, when not empty, becomes its text.
    static _xmlNode* newNode(dvr::UString const& name, dvr::UString const& value = {});
    // Appends value to the node's content as one text node, escaped once when written.
    static void setNodeValue(_xmlNode* node, dvr::UString const& value);
    // A child at the end of parent's children, in the namespace that the document's root element
    // declares for nsURI (else in the parent's namespace), with value as its text (none when empty).
    static _xmlNode* addChild(_xmlNode* parent, dvr::UString const& name, dvr::UString const& nsURI,
                              dvr::UString const& value);
    static _xmlNode* addChild(_xmlNode* parent, dvr::UString const& name, dvr::UString const& nsURI, int value);
    static _xmlNode* addBoolChild(_xmlNode* parent, dvr::UString const& name, dvr::UString const& nsURI, bool value);
    // "PT<seconds>S"; 0 and -1 both give "PT0S".
    static _xmlNode* addDurationChild(_xmlNode* parent, dvr::UString const& name, dvr::UString const& nsURI,
                                      std::int64_t seconds);
    // An attribute named name, or prefix:name when the root element declares nsURI with a prefix. An
    // empty value gives an empty attribute.
    static _xmlAttr* addAttribute(_xmlNode* node, dvr::UString const& name, dvr::UString const& value,
                                  dvr::UString const& nsURI = {});
    // The value as printf's %g writes it in the "C" locale: 1.0 gives "1", 0.0000001 "1e-07".
    static _xmlAttr* addAttribute(_xmlNode* node, dvr::UString const& name, double value,
                                  dvr::UString const& nsURI = {});
    static _xmlAttr* addIntAttribute(_xmlNode* node, dvr::UString const& name, int value,
                                     dvr::UString const& nsURI = {});
    static _xmlAttr* addBoolAttribute(_xmlNode* node, dvr::UString const& name, bool value,
                                      dvr::UString const& nsURI = {});
    // Declares nsURI on the element node with prefix. When the prefix is empty or already declared on
    // the node: null with keepPrefix, else the first free "ns1", "ns2", ... Null for an empty URI or a
    // node that is not an element. The node's own namespace is not changed.
    static _xmlNs* addNamespace(_xmlNode* node, dvr::UString const& nsURI, dvr::UString const& prefix,
                                bool keepPrefix);

    // Reading.

    // The local name of an element; "" for any other kind of node.
    static dvr::UString name(_xmlNode* node);
    // The node is an element with that local name, whatever its namespace.
    static bool isElement(dvr::UString const& name, _xmlNode* node);
    // All descendant text joined in document order, untrimmed.
    static dvr::UString nodeValue(_xmlNode* node);
    // nodeValue read as strtol reads it; 0 when no digit starts it.
    static int intNodeValue(_xmlNode* node);
    // True only for exactly "true".
    static bool boolNodeValue(_xmlNode* node);
    // "PT<n>X" with at least 4 bytes gives n (the last character is not read); otherwise 0.
    static std::int64_t durationNodeValue(_xmlNode* node);
    // The value of the first child, or of the one after it, whose name is name; else "".
    static dvr::UString childElementValue(dvr::UString const& name, _xmlNode* node);
    // The first attribute of that local name in any namespace; "" when absent.
    static dvr::UString attributeValue(_xmlNode* node, dvr::UString const& name);
    static int intAttributeValue(_xmlNode* node, dvr::UString const& name);
    static bool boolAttributeValue(_xmlNode* node, dvr::UString const& name);
    // An attribute present with an empty value counts as absent.
    static bool hasAttribute(_xmlNode* node, dvr::UString const& name);

    // Namespaces.

    // The node's own namespace URI, or "".
    static dvr::UString nameSpace(_xmlNode* node);
    // The first declaration of nsURI on the root element (the XML namespace always gives "xml"), or null.
    static _xmlNs* nameSpace(_xmlDoc* doc, dvr::UString const& nsURI);
    // The URI that the root element of the node's document binds to prefix, or "".
    static dvr::UString nameSpaceUri(dvr::UString const& prefix, _xmlNode* node);
    // The prefix of the nearest declaration of nsURI in scope at node; "" when none or a default one.
    static dvr::UString namespacePrefix(dvr::UString const& nsURI, _xmlNode* node);
    // prefix:value with the prefix namespacePrefix finds; value unchanged when there is none.
    static dvr::UString setNamespaceForValue(dvr::UString const& value, dvr::UString const& nsURI, _xmlNode* node);
    // Every prefixed declaration of the node and of each ancestor element, nearest element first.
    static XMLNamespaces namespaces(_xmlNode* node);

    // XPath.

    // True only when the expression, evaluated on the document with the bindings registered in order,
    // has the boolean value true. Every failure (no context, a binding refused, an expression that
    // does not evaluate, a value of another type) gives false.
    static bool xpathBooleanMatch(dvr::UString const& expression, _xmlDoc* doc,
                                  std::vector<XMLNamespace> const& namespaces);
};
