// The static helpers of XML-bound objects over libxml2, libxslt and XPath.
#include "xml/xml_element.h"

#include "xml/namespace_names.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xsltutils.h>
#include <libxslt/xsltInternals.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <locale>
#include <sstream>
#include <string>

namespace {

// The pointer borrows the UTF-8 bytes that the text keeps, so it must not outlive the text or a
// change to it. libxml2 reads up to the first zero byte.
xmlChar const* bytes(dvr::UString const& text)
{
    return reinterpret_cast<xmlChar const*>(text.getUTF8().c_str());
}

dvr::UString fromXml(xmlChar const* text)
{
    // libxml2 uses null for an absent attribute, prefix or content, and a std::string must not be
    // built from null.
    if (text == nullptr)
        return {};
    return dvr::UString::fromUTF8(std::string(reinterpret_cast<char const*>(text)));
}

// Takes and frees a string that libxml2 allocated.
dvr::UString takeXml(xmlChar* text)
{
    // The copy is made before the buffer goes. A null text gives "" here, and freeing null does
    // nothing.
    dvr::UString result = fromXml(text);
    xmlFree(text);
    return result;
}

bool isElementNode(xmlNode const* node)
{
    // Fields such as nsDef are meaningful only on elements, and text nodes carry a name of their
    // own, so callers ask this before they touch either.
    return node != nullptr && node->type == XML_ELEMENT_NODE;
}

// A DOCTYPE that declares entities is the one way a document can grow on reading (every reader of
// text content expands entity references), so such documents are refused whole.
bool declaresEntities(xmlDoc const* doc)
{
    for (xmlDtd const* dtd : {doc->intSubset, doc->extSubset}) {
        if (dtd == nullptr)
            continue;
        if (dtd->entities != nullptr || dtd->pentities != nullptr)
            return true;
        // The tables index entities by name; the walk over the DTD's own nodes also catches a
        // declaration that is in neither table. One unused declaration is enough to refuse the
        // document.
        for (xmlNode const* child = dtd->children; child != nullptr; child = child->next) {
            if (child->type == XML_ENTITY_DECL)
                return true;
        }
    }
    return false;
}

int readInt(dvr::UString const& text)
{
    // strtol skips leading whitespace and stops at the first character that is no digit: "12abc"
    // gives 12, "abc" gives 0. It saturates at the limits of long, and the two tests below bring a
    // wider long into int range, so "3000000000" gives 2147483647.
    long const value = std::strtol(text.getUTF8().c_str(), nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

// Keeps libxml2 from printing to stderr; the failure still shows in the null result of the
// evaluation.
void ignoreXPathError(void*, xmlError*) {}

void ignoreTransformError(void*, char const*, ...) {}

// Bounds the work of one XPath evaluation; an expression that a client wrote must not hold a thread.
constexpr unsigned long xpathOperationLimit = 10'000'000;

} // namespace

_xmlDoc* XMLElement::toDoc(dvr::UString const& text)
{
    return toDoc(text, Blanks::Keep);
}

_xmlDoc* XMLElement::toDoc(dvr::UString const& text, Blanks blanks)
{
    bool const keep = blanks == Blanks::Keep;
    std::string const& utf8 = text.getUTF8();
    // The parser takes the length as an int, so a longer text is refused before the cast below
    // could cut it.
    if (utf8.empty() || utf8.size() > static_cast<std::size_t>(INT_MAX))
        return nullptr;
    xmlParserCtxt* context = xmlNewParserCtxt();
    if (context == nullptr)
        return nullptr;
    // A new context starts from the process-wide defaults (entity substitution, external DTD loading,
    // validation, blank dropping), which other code may have switched on: clear them, so that the
    // explicit options below are all that applies.
    context->replaceEntities = 0;
    context->loadsubset = 0;
    context->validate = 0;
    context->pedantic = 0;
    context->keepBlanks = keep ? 1 : 0;
    context->options = 0;
    // Whitespace that the parser deems ignorable goes to a handler of its own; pointing that one
    // at the text handler makes it arrive as text nodes.
    if (context->sax != nullptr && keep)
        context->sax->ignorableWhitespace = xmlSAX2Characters;
    // XML_PARSE_NOENT and XML_PARSE_DTDLOAD are left out on purpose of the contract: either one
    // would bring back entity substitution or external DTDs.
    int const options =
        XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | (keep ? 0 : XML_PARSE_NOBLANKS);
    // The encoding is given explicitly because the bytes are UTF-8 whatever the XML declaration in
    // the text claims.
    xmlDoc* doc = xmlCtxtReadMemory(context, utf8.data(), static_cast<int>(utf8.size()), nullptr, "UTF-8", options);
    // Must be read before the context is freed; the document itself is separate and outlives the
    // context.
    bool const wellFormed = context->wellFormed != 0;
    xmlFreeParserCtxt(context);
    if (doc != nullptr && (!wellFormed || declaresEntities(doc))) {
        xmlFreeDoc(doc);
        return nullptr;
    }
    return doc;
}

_xmlDoc* XMLElement::toDoc(_xmlNode* node)
{
    xmlDoc* doc = xmlNewDoc(BAD_CAST "1.0");
    // Setting the root unlinks the node from its old tree and makes the new document its owner. A
    // null node gives a document without a root.
    if (doc != nullptr && node != nullptr)
        xmlDocSetRootElement(doc, node);
    return doc;
}

dvr::UString XMLElement::toString(_xmlDoc* doc, bool freeDoc)
{
    if (doc == nullptr)
        return {};
    xmlChar* memory = nullptr;
    int size = 0;
    // libxml2 allocates the buffer and leaves it null on failure, which then gives "". The length
    // is passed on to the copy, and the buffer is freed after it.
    xmlDocDumpMemoryEnc(doc, &memory, &size, "UTF-8");
    dvr::UString result;
    if (memory != nullptr)
        result = dvr::UString::fromUTF8(std::string(reinterpret_cast<char const*>(memory), static_cast<std::size_t>(size)));
    xmlFree(memory);
    if (freeDoc)
        xmlFreeDoc(doc);
    return result;
}

dvr::UString XMLElement::toString(_xmlNode* node)
{
    if (node == nullptr)
        return {};
    // The temporary document owns the node as its root, so freeing it also frees the whole
    // subtree; pointers into that subtree are dead after this call.
    return toString(toDoc(node), true);
}

dvr::UString XMLElement::toString(_xmlDoc* doc, _xsltStylesheet* stylesheet, bool freeDoc)
{
    dvr::UString result;
    if (doc != nullptr && stylesheet != nullptr) {
        // A context of its own lets the limits and the error handler below apply to this one
        // transformation and not to the whole process.
        xsltTransformContext* transform = xsltNewTransformContext(stylesheet, doc);
        xsltSecurityPrefs* prefs = xsltNewSecurityPrefs();
        if (transform != nullptr && prefs != nullptr) {
            xsltSetSecurityPrefs(prefs, XSLT_SECPREF_WRITE_FILE, xsltSecurityForbid);
            xsltSetSecurityPrefs(prefs, XSLT_SECPREF_CREATE_DIRECTORY, xsltSecurityForbid);
            xsltSetSecurityPrefs(prefs, XSLT_SECPREF_READ_NETWORK, xsltSecurityForbid);
            xsltSetSecurityPrefs(prefs, XSLT_SECPREF_WRITE_NETWORK, xsltSecurityForbid);
            // A refused step ends the transformation, which then gives "".
            xsltSetTransformErrorFunc(transform, nullptr, ignoreTransformError);
            // The stylesheet runs only once the preferences are attached; if that fails, the
            // result stays "".
            if (xsltSetCtxtSecurityPrefs(prefs, transform) == 0) {
                xmlDoc* output = xsltApplyStylesheetUser(stylesheet, doc, nullptr, nullptr, nullptr, transform);
                // libxslt can hand back a partial tree after an error or a stop, so the state
                // decides whether the output counts. The tree is freed either way.
                if (output != nullptr && transform->state == XSLT_STATE_OK)
                    result = toString(output, false);
                if (output != nullptr)
                    xmlFreeDoc(output);
            }
        }
        // The context points to the preferences without owning them, so it goes first and they are
        // freed separately.
        if (transform != nullptr)
            xsltFreeTransformContext(transform);
        if (prefs != nullptr)
            xsltFreeSecurityPrefs(prefs);
    }
    // Done on failure and without a stylesheet too, so a caller that passes freeDoc never has to
    // free the document itself.
    if (freeDoc && doc != nullptr)
        xmlFreeDoc(doc);
    return result;
}

_xsltStylesheet* XMLElement::parseStylesheet(dvr::UString const& path)
{
    if (path.empty())
        return nullptr;
    // The compiled stylesheet keeps the document it was read from, and freeing the stylesheet
    // frees both.
    return xsltParseStylesheetFile(bytes(path));
}

_xmlNode* XMLElement::docRoot(_xmlDoc* doc)
{
    return doc == nullptr ? nullptr : xmlDocGetRootElement(doc);
}

_xmlNode* XMLElement::newNode(dvr::UString const& name, dvr::UString const& value)
{
    xmlNode* node = xmlNewNode(nullptr, bytes(name));
    if (node != nullptr && !value.empty())
        setNodeValue(node, value);
    return node;
}

void XMLElement::setNodeValue(_xmlNode* node, dvr::UString const& value)
{
    if (node == nullptr || value.empty())
        return;
    std::string const& utf8 = value.getUTF8();
    // This call takes the text raw: "a&b" is stored as it is and written as "a&amp;b". Encoding it
    // beforehand would escape it twice.
    xmlNodeAddContentLen(node, bytes(value), static_cast<int>(utf8.size()));
}

_xmlNode* XMLElement::addChild(_xmlNode* parent, dvr::UString const& name, dvr::UString const& nsURI,
                               dvr::UString const& value)
{
    if (!isElementNode(parent))
        return nullptr;
    // A null namespace makes xmlNewChild inherit the parent's, which happens both for an empty
    // nsURI and for one the root does not declare.
    xmlNs* ns = nsURI.empty() ? nullptr : nameSpace(parent->doc, nsURI);
    // Unlike setNodeValue, xmlNewChild parses its content for entity references, so a bare "&" has
    // to be escaped first: "a&b" goes in as "a&amp;b" and is stored as "a&b". The child gets its
    // own copy, so the buffer is freed here.
    xmlChar* content = value.empty() ? nullptr : xmlEncodeSpecialChars(parent->doc, bytes(value));
    xmlNode* child = xmlNewChild(parent, ns, bytes(name), content);
    xmlFree(content);
    return child;
}

_xmlNode* XMLElement::addChild(_xmlNode* parent, dvr::UString const& name, dvr::UString const& nsURI, int value)
{
    return addChild(parent, name, nsURI, dvr::UString::fromASCII(std::to_string(value)));
}

_xmlNode* XMLElement::addBoolChild(_xmlNode* parent, dvr::UString const& name, dvr::UString const& nsURI, bool value)
{
    return addChild(parent, name, nsURI, value ? dvr::UString("true") : dvr::UString("false"));
}

_xmlNode* XMLElement::addDurationChild(_xmlNode* parent, dvr::UString const& name, dvr::UString const& nsURI,
                                       std::int64_t seconds)
{
    if (seconds == -1)
        seconds = 0;
    // The seconds are not split into larger units: 3661 gives "PT3661S", which durationNodeValue
    // reads back as 3661.
    return addChild(parent, name, nsURI, dvr::UString::fromASCII("PT" + std::to_string(seconds) + "S"));
}

_xmlAttr* XMLElement::addAttribute(_xmlNode* node, dvr::UString const& name, dvr::UString const& value,
                                   dvr::UString const& nsURI)
{
    if (!isElementNode(node))
        return nullptr;
    std::string qualified = name.getUTF8();
    if (!nsURI.empty()) {
        xmlNs const* ns = nameSpace(node->doc, nsURI);
        // A default declaration has no prefix, and an unprefixed attribute is in no namespace, so
        // the name then stays plain.
        if (ns != nullptr && ns->prefix != nullptr)
            qualified = std::string(reinterpret_cast<char const*>(ns->prefix)) + ":" + qualified;
    }
    // The prefix is only part of the name here; until the tree is written and parsed again,
    // attributeValue finds the attribute by the full prefix:name alone. xmlNewProp does not look
    // for an existing attribute, so each name should be added once per element.
    return xmlNewProp(node, BAD_CAST qualified.c_str(), bytes(value));
}

_xmlAttr* XMLElement::addAttribute(_xmlNode* node, dvr::UString const& name, double value, dvr::UString const& nsURI)
{
    std::ostringstream text;
    // Under a locale with a decimal comma, 0.5 would otherwise become "0,5". The stream's default
    // precision keeps six significant digits: 3.14159265 gives "3.14159".
    text.imbue(std::locale::classic());
    text << value;
    return addAttribute(node, name, dvr::UString::fromASCII(text.str()), nsURI);
}

_xmlAttr* XMLElement::addIntAttribute(_xmlNode* node, dvr::UString const& name, int value, dvr::UString const& nsURI)
{
    return addAttribute(node, name, dvr::UString::fromASCII(std::to_string(value)), nsURI);
}

_xmlAttr* XMLElement::addBoolAttribute(_xmlNode* node, dvr::UString const& name, bool value, dvr::UString const& nsURI)
{
    return addAttribute(node, name, value ? dvr::UString("true") : dvr::UString("false"), nsURI);
}

_xmlNs* XMLElement::addNamespace(_xmlNode* node, dvr::UString const& nsURI, dvr::UString const& prefix, bool keepPrefix)
{
    if (nsURI.empty() || !isElementNode(node))
        return nullptr;
    if (!prefix.empty()) {
        // xmlNewNs gives null for a prefix this node already declares, and the loop below rests on
        // the same result: with "ns1" taken, i = 1 gives null and i = 2 returns "ns2".
        if (xmlNs* ns = xmlNewNs(node, bytes(nsURI), bytes(prefix)))
            return ns;
    }
    if (keepPrefix)
        return nullptr;
    // An element holds far fewer declarations than this; the bound only keeps a failing allocation
    // from looping for ever.
    for (int i = 1; i < 100000; ++i) {
        std::string const generated = "ns" + std::to_string(i);
        if (xmlNs* ns = xmlNewNs(node, bytes(nsURI), BAD_CAST generated.c_str()))
            return ns;
    }
    return nullptr;
}

dvr::UString XMLElement::name(_xmlNode* node)
{
    return isElementNode(node) ? fromXml(node->name) : dvr::UString();
}

bool XMLElement::isElement(dvr::UString const& name, _xmlNode* node)
{
    // libxml2 keeps the prefix of a parsed element apart from its name, so <s:Body> matches
    // "Body".
    return isElementNode(node) && node->name != nullptr &&
           name.getUTF8() == reinterpret_cast<char const*>(node->name);
}

dvr::UString XMLElement::nodeValue(_xmlNode* node)
{
    if (node == nullptr)
        return {};
    return takeXml(xmlNodeGetContent(node));
}

int XMLElement::intNodeValue(_xmlNode* node)
{
    return readInt(nodeValue(node));
}

bool XMLElement::boolNodeValue(_xmlNode* node)
{
    return nodeValue(node) == "true";
}

std::int64_t XMLElement::durationNodeValue(_xmlNode* node)
{
    std::string const text = nodeValue(node).getUTF8();
    if (text.size() < 4 || text.compare(0, 2, "PT") != 0)
        return 0;
    // Drops "PT" and the final unit: "PT60S" has 5 bytes, so 2 are taken from offset 2, giving
    // "60". The length test above keeps this count at 1 or more.
    std::string const middle = text.substr(2, text.size() - 3);
    // strtoll would skip leading whitespace; this test makes "PT 60S" give 0.
    if (middle.empty() || !(middle[0] == '-' || middle[0] == '+' || (middle[0] >= '0' && middle[0] <= '9')))
        return 0;
    // strtoll sets errno on overflow but does not clear it, so an old value would look like a
    // failure.
    errno = 0;
    char* end = nullptr;
    long long const value = std::strtoll(middle.c_str(), &end, 10);
    // The number must fill the whole middle part: "PT1M30S" leaves "1M30", the reading stops at
    // "M", and the result is 0.
    if (errno != 0 || end != middle.c_str() + middle.size())
        return 0;
    return value;
}

dvr::UString XMLElement::childElementValue(dvr::UString const& name, _xmlNode* node)
{
    if (node == nullptr)
        return {};
    xmlNode* child = node->children;
    for (int i = 0; i < 2 && child != nullptr; ++i, child = child->next) {
        if (child->name != nullptr && name.getUTF8() == reinterpret_cast<char const*>(child->name))
            return nodeValue(child);
    }
    return {};
}

dvr::UString XMLElement::attributeValue(_xmlNode* node, dvr::UString const& name)
{
    if (!isElementNode(node))
        return {};
    return takeXml(xmlGetProp(node, bytes(name)));
}

int XMLElement::intAttributeValue(_xmlNode* node, dvr::UString const& name)
{
    return readInt(attributeValue(node, name));
}

bool XMLElement::boolAttributeValue(_xmlNode* node, dvr::UString const& name)
{
    return attributeValue(node, name) == "true";
}

bool XMLElement::hasAttribute(_xmlNode* node, dvr::UString const& name)
{
    return !attributeValue(node, name).empty();
}

dvr::UString XMLElement::nameSpace(_xmlNode* node)
{
    if (node == nullptr || node->ns == nullptr)
        return {};
    return fromXml(node->ns->href);
}

_xmlNs* XMLElement::nameSpace(_xmlDoc* doc, dvr::UString const& nsURI)
{
    xmlNode* root = docRoot(doc);
    if (root == nullptr || nsURI.empty())
        return nullptr;
    // The search starts at the root, so declarations further down are not found. addNamespace on
    // the root therefore has to come before addChild or addAttribute calls that name the URI.
    return xmlSearchNsByHref(doc, root, bytes(nsURI));
}

dvr::UString XMLElement::nameSpaceUri(dvr::UString const& prefix, _xmlNode* node)
{
    if (node == nullptr)
        return {};
    xmlNode* root = docRoot(node->doc);
    if (root == nullptr)
        return {};
    // A null prefix asks libxml2 for the default namespace.
    xmlNs const* ns = xmlSearchNs(node->doc, root, prefix.empty() ? nullptr : bytes(prefix));
    return ns == nullptr ? dvr::UString() : fromXml(ns->href);
}

dvr::UString XMLElement::namespacePrefix(dvr::UString const& nsURI, _xmlNode* node)
{
    if (node == nullptr || nsURI.empty())
        return {};
    // Asked without a document, libxml2 would add an xml declaration to the node itself.
    if (nsURI == dvr::xmlns::xml)
        return "xml";
    xmlNs const* ns = xmlSearchNsByHref(node->doc, node, bytes(nsURI));
    return ns == nullptr ? dvr::UString() : fromXml(ns->prefix);
}

dvr::UString XMLElement::setNamespaceForValue(dvr::UString const& value, dvr::UString const& nsURI, _xmlNode* node)
{
    // For qualified names inside text or attribute values. The node should already be attached,
    // since declarations on its ancestors count: with "tt" in scope, "Name" becomes "tt:Name".
    dvr::UString const prefix = namespacePrefix(nsURI, node);
    if (prefix.empty())
        return value;
    return dvr::UString::fromUTF8(prefix.getUTF8() + ":" + value.getUTF8());
}

XMLNamespaces XMLElement::namespaces(_xmlNode* node)
{
    XMLNamespaces result;
    // A root element has the document as its parent and passes; a detached node or the document
    // itself gives an empty list.
    if (node == nullptr || node->parent == nullptr)
        return result;
    // A text or attribute node starts at the element that holds it. The walk ends at the document
    // node, which is no element.
    xmlNode const* element = isElementNode(node) ? node : node->parent;
    for (; isElementNode(element); element = element->parent) {
        for (xmlNs const* ns = element->nsDef; ns != nullptr; ns = ns->next) {
            // Default declarations are left out. As nearer elements come first and
            // XMLNamespaces::uri takes the first match, an inner declaration of a prefix wins over
            // an outer one.
            if (ns->prefix != nullptr)
                result.push_back({fromXml(ns->prefix), fromXml(ns->href)});
        }
    }
    return result;
}

bool XMLElement::xpathBooleanMatch(dvr::UString const& expression, _xmlDoc* doc,
                                   std::vector<XMLNamespace> const& namespaces)
{
    if (doc == nullptr || expression.empty())
        return false;
    xmlXPathContext* context = xmlXPathNewContext(doc);
    if (context == nullptr)
        return false;
    context->error = ignoreXPathError;
    // An evaluation that exceeds the limit ends with a null value and so counts as no match.
    context->opLimit = xpathOperationLimit;
    for (auto const& binding : namespaces) {
        // One refused binding fails the whole match, so the expression is never evaluated with
        // only some of its prefixes.
        if (binding.prefix.empty() || xmlXPathRegisterNs(context, bytes(binding.prefix), bytes(binding.uri)) != 0) {
            xmlXPathFreeContext(context);
            return false;
        }
    }
    xmlXPathObject* value = xmlXPathEvalExpression(bytes(expression), context);
    xmlXPathFreeContext(context);
    if (value == nullptr)
        return false;
    // A node set does not count as true, even when it holds nodes: "//a" gives false where
    // "boolean(//a)" can give true.
    bool const matched = value->type == XPATH_BOOLEAN && value->boolval != 0;
    xmlXPathFreeObject(value);
    return matched;
}
