// SOAP faults in the SOAP 1.2 form.
#include "xml/soap_fault.h"

#include "xml/namespace_names.h"

#include <libxml/tree.h>

namespace {

// The elements that the fault parts add below go through here, so they agree on the namespace.
// Without a value the new element is an empty container, which the caller passes on to the addXml
// of the part that fills it.
xmlNode* addFaultChild(xmlNode* parent, dvr::UString const& name, dvr::UString const& value = {})
{
    return XMLElement::addChild(parent, name, dvr::xmlns::soap12, value);
}

} // namespace

void SOAPSubcode::addXml(_xmlNode* subcodeElement) const
{
    // Value goes in before the nested Subcode, the order SOAP 1.2 asks for. The recursion makes
    // one element per link and ends at the first subcode that owns none.
    addFaultChild(subcodeElement, "Value", value(subcodeElement));
    if (subcode)
        subcode->addXml(addFaultChild(subcodeElement, "Subcode"));
}

void SOAPSubcode::parse(_xmlNode* subcodeElement)
{
    if (subcodeElement == nullptr)
        return;
    // The sibling list of libxml2 also holds white space and comments; the name tests pass over
    // them and over unknown elements.
    for (xmlNode* child = subcodeElement->children; child != nullptr; child = child->next) {
        if (XMLElement::isElement("Value", child)) {
            setValue(XMLElement::nodeValue(child), child);
        } else if (XMLElement::isElement("Subcode", child)) {
            // The hook runs on this object, so each level chooses the kind of the level below it.
            // The new object replaces the old one before it is parsed: a second Subcode drops the
            // first with its whole chain. A hook that returns null leaves no subcode and the
            // nested element is skipped.
            subcode = createSubcode();
            if (subcode)
                subcode->parse(child);
        }
    }
}

std::unique_ptr<SOAPSubcode> SOAPDefaultSubcode::createSubcode() const
{
    return std::make_unique<SOAPDefaultSubcode>();
}

dvr::UString SOAPDefaultSubcode::value(_xmlNode*) const
{
    return subcodeValue;
}

void SOAPDefaultSubcode::setValue(dvr::UString const& text, _xmlNode*)
{
    subcodeValue = text;
}

dvr::UString SOAPFaultCode::toString(FaultCode code)
{
    // There is no default label, so a compiler can warn about an enumerator without a case. A
    // number outside the enumeration matches no case and ends at the empty text.
    switch (code) {
    case DataEncodingUnknownFault:
        return "DataEncodingUnknown";
    case MustUnderstandFault:
        return "MustUnderstand";
    case ReceiverFault:
        return "Receiver";
    case SenderFault:
        return "Sender";
    case VersionMismatchFault:
        return "VersionMismatch";
    case UnknownFault:
        break;
    }
    return {};
}

SOAPFaultCode::FaultCode SOAPFaultCode::toFaultCode(dvr::UString const& text)
{
    // Runs toString backwards, which keeps the spellings in one place. A new code has to be added
    // to this list too, or it is written correctly but read as UnknownFault.
    for (FaultCode code : {DataEncodingUnknownFault, MustUnderstandFault, ReceiverFault, SenderFault,
                           VersionMismatchFault}) {
        if (text == toString(code))
            return code;
    }
    return UnknownFault;
}

void SOAPFaultCode::addXml(_xmlNode* codeElement) const
{
    // With code 0 the value is the prefix and the colon alone.
    addFaultChild(codeElement, "Value", XMLElement::setNamespaceForValue(toString(value), dvr::xmlns::soap12, codeElement));
    // The chain comes after Value; the code object itself counts as no level of it.
    if (subcode)
        subcode->addXml(addFaultChild(codeElement, "Subcode"));
}

void SOAPFaultCode::parse(_xmlNode* codeElement)
{
    if (codeElement == nullptr)
        return;
    for (xmlNode* child = codeElement->children; child != nullptr; child = child->next) {
        if (XMLElement::isElement("Value", child)) {
            std::string const text = XMLElement::nodeValue(child).getUTF8();
            // "s:Sender" has its colon at 1, so the text from 2 on, "Sender", is looked up. The
            // case without a colon needs its own branch: npos + 1 wraps to 0, and the bare text
            // "Sender" would then pass as a code.
            std::size_t const colon = text.find(':');
            value = colon == std::string::npos ? UnknownFault
                                               : toFaultCode(dvr::UString::fromUTF8(text.substr(colon + 1)));
        } else if (XMLElement::isElement("Subcode", child)) {
            // This hook chooses the kind of the first subcode only; deeper ones come from the
            // subcode's own createSubcode.
            subcode = createSubcode();
            if (subcode)
                subcode->parse(child);
        }
    }
}

std::unique_ptr<SOAPSubcode> SOAPFaultCode::createSubcode() const
{
    return std::make_unique<SOAPDefaultSubcode>();
}

void SOAPReasonText::addXml(_xmlNode* textElement) const
{
    XMLElement::setNodeValue(textElement, text);
    XMLElement::addAttribute(textElement, "lang", SOAPText::toString(langA), dvr::xmlns::xml);
}

// SOAPFaultReason::parse calls this with a child already matched as Text; there is no null test
// here. Both members are overwritten, whatever the constructor put in them.
void SOAPReasonText::parse(_xmlNode* textElement)
{
    text = XMLElement::nodeValue(textElement);
    langA = SOAPText::toLanguage(XMLElement::attributeValue(textElement, "lang"));
}

void SOAPFaultReason::addXml(_xmlNode* reasonElement) const
{
    for (auto const& text : texts)
        text->addXml(addFaultChild(reasonElement, "Text"));
}

void SOAPFaultReason::parse(_xmlNode* reasonElement)
{
    if (reasonElement == nullptr)
        return;
    for (xmlNode* child = reasonElement->children; child != nullptr; child = child->next) {
        if (!XMLElement::isElement("Text", child))
            continue;
        // Empty text and English only satisfy the constructor. The parse that follows sets both,
        // so a Text without a language ends as UnknownLanguage, not as English.
        auto text = std::make_unique<SOAPReasonText>(dvr::UString(), SOAPText::English);
        text->parse(child);
        texts.push_back(std::move(text));
    }
}

void SOAPDefaultDetail::addXml(_xmlNode* detailElement) const
{
    // The Text element is made even when the text is empty; isValid is not consulted when writing.
    xmlNode* textElement = addFaultChild(detailElement, "Text", text);
    XMLElement::addAttribute(textElement, "lang", SOAPText::toString(langA), dvr::xmlns::xml);
}

void SOAPDefaultDetail::parse(_xmlNode* detailElement)
{
    if (detailElement == nullptr)
        return;
    for (xmlNode* child = detailElement->children; child != nullptr; child = child->next) {
        if (!XMLElement::isElement("Text", child))
            continue;
        // Text and language are replaced together, so the language kept belongs to the text kept.
        text = XMLElement::nodeValue(child);
        langA = SOAPText::toLanguage(XMLElement::attributeValue(child, "lang"));
    }
}

void SOAPFault::addXml(_xmlNode* bodyElement) const
{
    xmlNode* fault = addFaultChild(bodyElement, "Fault");
    if (fault == nullptr)
        return;
    // The children are written in the order the SOAP 1.2 schema fixes: Code, Reason, Node, Role,
    // Detail. Keep it when adding something here.
    if (code)
        code->addXml(addFaultChild(fault, "Code"));
    // Reason has no condition: a fault without texts still gets an empty Reason element.
    reason.addXml(addFaultChild(fault, "Reason"));
    if (!node.empty())
        addFaultChild(fault, "Node", node);
    if (!role.empty())
        addFaultChild(fault, "Role", role);
    if (detail)
        detail->addXml(addFaultChild(fault, "Detail"));
}

void SOAPFault::parse(_xmlNode* faultElement)
{
    if (faultElement == nullptr)
        return;
    // Reading takes the children in whatever order they come, unlike writing.
    for (xmlNode* child = faultElement->children; child != nullptr; child = child->next) {
        if (XMLElement::isElement("Code", child)) {
            code = createFaultCode();
            if (code)
                code->parse(child);
        } else if (XMLElement::isElement("Reason", child)) {
            reason.parse(child);
        } else if (XMLElement::isElement("Node", child)) {
            node = XMLElement::nodeValue(child);
        } else if (XMLElement::isElement("Role", child)) {
            role = XMLElement::nodeValue(child);
        } else if (XMLElement::isElement("Detail", child)) {
            detail = createDetail();
            if (detail)
                detail->parse(child);
        }
    }
}

XMLNamespaceURIs SOAPFault::namespaces() const
{
    // The code, reason, node and role are written with SOAP 1.2 names, so only the detail is asked
    // for further namespaces.
    return detail ? detail->namespaces() : XMLNamespaceURIs();
}

std::unique_ptr<SOAPFaultCode> SOAPFault::createFaultCode() const
{
    return std::make_unique<SOAPFaultCode>();
}

std::unique_ptr<SOAPDetail> SOAPFault::createDetail() const
{
    // The empty text makes the new detail invalid until its parse has found a Text with content.
    return std::make_unique<SOAPDefaultDetail>(dvr::UString(), SOAPText::English);
}
