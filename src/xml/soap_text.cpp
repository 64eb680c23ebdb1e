// A text with its language as a SOAP 1.2 Text element.
#include "xml/soap_text.h"

#include "xml/namespace_names.h"

#include <libxml/tree.h>
#include <wx/debug.h>

dvr::UString SOAPText::toString(Language language)
{
    switch (language) {
    case English:
        return "en";
    case Finnish:
        return "fi";
    case UnknownLanguage:
        break;
    }
    return {};
}

SOAPText::Language SOAPText::toLanguage(dvr::UString const& text)
{
    dvr::UString const lower = text.lower();
    // Both sides are lowered, so "FI" matches "fi", while "en-US" matches neither and ends as
    // UnknownLanguage.
    if (lower == toString(English).lower())
        return English;
    if (lower == toString(Finnish).lower())
        return Finnish;
    return UnknownLanguage;
}

void SOAPText::addXml(_xmlNode* parent) const
{
    xmlNode* element = XMLElement::addChild(parent, "Text", dvr::xmlns::soap12, text);
    // The assertion only reports, and only in builds that have it enabled; the attribute is
    // written either way.
    wxASSERT(language != UnknownLanguage);
    XMLElement::addAttribute(element, "lang", toString(language), dvr::xmlns::xml);
}

void SOAPText::parse(_xmlNode* node)
{
    if (XMLElement::isElement("Text", node)) {
        // A missing attribute replaces the default English with UnknownLanguage.
        language = toLanguage(XMLElement::attributeValue(node, "lang"));
        text = XMLElement::nodeValue(node);
        return;
    }
    if (node == nullptr)
        return;
    for (xmlNode* child = node->children; child != nullptr; child = child->next) {
        if (XMLElement::isElement("Text", child)) {
            // Recurses one level only, since the child is itself a Text. The return makes the
            // first Text win, where SOAPDefaultDetail::parse keeps the last.
            parse(child);
            return;
        }
    }
}
