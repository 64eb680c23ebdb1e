// Parsing ONVIF replies without their prefixes, and reading them by element path.
#include "onvif/onvif_response.h"

#include "xml/xml_element.h"

#include <libxml/tree.h>

#include <cstring>
#include <string>

namespace {

// Every element name cut after its last ":", walked without recursion.
void stripNamespacePrefixes(xmlNode* root)
{
    // Visits a node, then its children, then its next sibling, climbing through parent links when
    // a level ends. With no call stack in use, deep nesting costs no stack space.
    xmlNode* node = root;
    while (node != nullptr) {
        if (node->type == XML_ELEMENT_NODE && node->name != nullptr) {
            char const* name = reinterpret_cast<char const*>(node->name);
            char const* colon = std::strrchr(name, ':');
            if (colon != nullptr) {
                // Copied first, because colon points into the old name, which xmlNodeSetName may
                // free. "tds:Model" becomes "Model", and "a:b:C" becomes "C".
                std::string const local(colon + 1);
                xmlNodeSetName(node, BAD_CAST local.c_str());
            }
        }
        // Descends into elements only. The children pointer of an entity reference leads to the
        // entity's declaration, outside this tree, and the climb back would not return here.
        if (node->children != nullptr && node->type == XML_ELEMENT_NODE) {
            node = node->children;
            continue;
        }
        // Climbs to the nearest node that has a next sibling. Stopping at root keeps the walk off
        // whatever follows the root element, such as a trailing comment.
        while (node != nullptr && node != root && node->next == nullptr)
            node = node->parent;
        if (node == nullptr || node == root)
            break;
        node = node->next;
    }
}

bool sameNameIgnoringCase(xmlNode const* node, std::string const& step)
{
    return node->type == XML_ELEMENT_NODE && node->name != nullptr &&
           xmlStrcasecmp(node->name, BAD_CAST step.c_str()) == 0;
}

// The node at path below start; null when a step finds nothing.
xmlNode* findNodeByPath(xmlNode* start, std::string const& path)
{
    // For "Body/Fault" the first step is "Body" with the slash at 4, and the second starts at 5
    // and runs to the end. For "Body/" the position reaches the size after the first step, so Body
    // itself is returned.
    xmlNode* node = start;
    std::size_t position = 0;
    while (node != nullptr && position < path.size()) {
        std::size_t const slash = path.find('/', position);
        std::string const step = path.substr(position, slash == std::string::npos ? std::string::npos : slash - position);
        xmlNode* found = nullptr;
        // An empty step finds nothing, so a leading "/" or a "//" inside a path makes the whole
        // lookup null.
        if (!step.empty()) {
            for (xmlNode* child = node->children; child != nullptr && found == nullptr; child = child->next)
                if (sameNameIgnoringCase(child, step))
                    found = child;
        }
        node = found;
        // The last step does not move position, so without this break the loop would look for the
        // same name again one level down.
        if (slash == std::string::npos)
            break;
        position = slash + 1;
    }
    return node;
}

// Counts nodes of all kinds, comments and text included, just as getChildCount does, so indexes
// from 0 to that count minus one are valid here. An index past the end gives null.
xmlNode* nthChild(xmlNode* node, unsigned n)
{
    if (node == nullptr)
        return nullptr;
    xmlNode* child = node->children;
    for (unsigned i = 0; child != nullptr && i < n; ++i)
        child = child->next;
    return child;
}

bool isText(xmlNode const* node)
{
    return node != nullptr && (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE);
}

dvr::UString textOf(xmlNode const* node)
{
    if (!isText(node) || node->content == nullptr)
        return {};
    return dvr::UString::fromUTF8(std::string(reinterpret_cast<char const*>(node->content)));
}

// Looks at the first child node alone: an element that starts with a comment or a nested element
// reads as "", even if text follows, and text after a CDATA boundary is not joined on.
dvr::UString stringValue(xmlNode* node)
{
    return node != nullptr ? textOf(node->children) : dvr::UString();
}

dvr::UString attribute(xmlNode* node, dvr::UString const& name)
{
    if (node == nullptr || node->type != XML_ELEMENT_NODE)
        return {};
    std::string const wanted = name.getUTF8();
    for (xmlAttr* attr = node->properties; attr != nullptr; attr = attr->next) {
        // The name as written, prefix included.
        std::string written;
        // Puts the prefix back where libxml2 keeps it apart from the name. A prefix still standing
        // in the name itself compares the same way.
        if (attr->ns != nullptr && attr->ns->prefix != nullptr)
            written = std::string(reinterpret_cast<char const*>(attr->ns->prefix)) + ":";
        written += reinterpret_cast<char const*>(attr->name);
        if (written != wanted)
            continue;
        // xmlNodeGetContent returns a newly allocated string that the caller must free, so the
        // result is copied out before xmlFree.
        xmlChar* value = xmlNodeGetContent(reinterpret_cast<xmlNode*>(attr));
        dvr::UString result = value != nullptr ? dvr::UString::fromUTF8(std::string(reinterpret_cast<char*>(value))) : dvr::UString();
        xmlFree(value);
        return result;
    }
    return {};
}

} // namespace

// Frees the whole tree, so a pointer obtained through getDocument ends with the response or with
// its next successful parse.
void onvifResponse::DocFree::operator()(_xmlDoc* doc) const
{
    xmlFreeDoc(doc);
}

onvifResponse::onvifResponse() = default;
onvifResponse::~onvifResponse() = default;
onvifResponse::onvifResponse(onvifResponse&&) noexcept = default;
onvifResponse& onvifResponse::operator=(onvifResponse&&) noexcept = default;

bool onvifResponse::parseStringToCleanXml(dvr::UString const& text)
{
    // Blank text is dropped because the n-th child getters count nodes: three indented elements
    // would otherwise show up as seven children, with the elements at 1, 3 and 5.
    xmlDoc* doc = XMLElement::toDoc(text, XMLElement::Blanks::Drop);
    if (doc == nullptr)
        return false;
    // The old tree is released only now that the new one exists, which is what lets a failed parse
    // leave the response unchanged.
    m_doc.reset(doc);
    if (xmlNode* top = xmlDocGetRootElement(doc); top != nullptr)
        stripNamespacePrefixes(top);
    return true;
}

_xmlDoc const* onvifResponse::getDocument() const
{
    return m_doc.get();
}

_xmlNode* onvifResponse::root() const
{
    // Null before the first successful parse. findNodeByPath passes a null start through, so the
    // getters need no check of their own.
    return m_doc ? xmlDocGetRootElement(m_doc.get()) : nullptr;
}

dvr::UString onvifResponse::getStringValue(dvr::UString const& path) const
{
    return stringValue(findNodeByPath(root(), path.getUTF8()));
}

bool onvifResponse::getBoolValue(dvr::UString const& path) const
{
    return getStringValue(path).lower() == dvr::US("true");
}

dvr::UString onvifResponse::getAttribute(dvr::UString const& path, dvr::UString const& name) const
{
    return attribute(findNodeByPath(root(), path.getUTF8()), name);
}

unsigned onvifResponse::getChildCount(dvr::UString const& path) const
{
    xmlNode* node = findNodeByPath(root(), path.getUTF8());
    unsigned count = 0;
    for (xmlNode* child = node != nullptr ? node->children : nullptr; child != nullptr; child = child->next)
        ++count;
    return count;
}

dvr::UString onvifResponse::getStringValueOfNthChild(dvr::UString const& path, unsigned n,
                                                     dvr::UString const& subpath) const
{
    xmlNode* child = nthChild(findNodeByPath(root(), path.getUTF8()), n);
    // An empty subpath reads the n-th child itself. With "Body/GetProfilesResponse", 1 and "Name"
    // this is the text of Name below the second child node.
    return stringValue(child != nullptr ? findNodeByPath(child, subpath.getUTF8()) : nullptr);
}

dvr::UString onvifResponse::getAttributeofNthChild(dvr::UString const& path, unsigned n, dvr::UString const& subpath,
                                                   dvr::UString const& name) const
{
    xmlNode* child = nthChild(findNodeByPath(root(), path.getUTF8()), n);
    return attribute(child != nullptr ? findNodeByPath(child, subpath.getUTF8()) : nullptr, name);
}

std::vector<dvr::UString> onvifResponse::getStringValuesOfChilds(dvr::UString const& path, dvr::UString const& name) const
{
    std::vector<dvr::UString> values;
    xmlNode* node = findNodeByPath(root(), path.getUTF8());
    std::string const wanted = name.getUTF8();
    for (xmlNode* child = node != nullptr ? node->children : nullptr; child != nullptr; child = child->next) {
        if (!sameNameIgnoringCase(child, wanted))
            continue;
        xmlNode* text = child->children;
        // Skips comments and elements ahead of the text, where getStringValue would give up at the
        // first child.
        while (text != nullptr && !isText(text))
            text = text->next;
        // Without a text node this appends "", so the list keeps one entry per matching child, and
        // lists read from the same children can be matched by index.
        values.push_back(textOf(text));
    }
    return values;
}
