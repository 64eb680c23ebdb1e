// The WS-Discovery AppSequence header.
#include "xml/ws_app_sequence_header.h"

#include "xml/xml_element.h"

#include <cerrno>
#include <cstdlib>
#include <string>

namespace {

// Carries the sequence attributes between the header object and its XML element. The numbers are
// written in decimal and read back through unsignedValue, which limits them to 32 bits:
// "4294967296" becomes 4294967295.
std::uint32_t unsignedValue(dvr::UString const& text)
{
    // strtoull sets errno on overflow but never clears it, so an old ERANGE would pass for an
    // overflow.
    errno = 0;
    unsigned long long const value = std::strtoull(text.getUTF8().c_str(), nullptr, 10);
    // "-1" wraps to the largest 64-bit value without ERANGE and is caught by the comparison.
    if (errno == ERANGE || value > 4294967295ULL)
        return 4294967295U;
    return static_cast<std::uint32_t>(value);
}

} // namespace

void WSAppSequenceHeader::addXml(_xmlNode* parent) const
{
    _xmlNode* header = XMLElement::addChild(parent, "AppSequence", discoveryNamespace(), dvr::UString());
    XMLElement::addAttribute(header, "InstanceId", dvr::UString::fromASCII(std::to_string(instanceId)));
    XMLElement::addAttribute(header, "SequenceId", sequenceId);
    XMLElement::addAttribute(header, "MessageNumber", dvr::UString::fromASCII(std::to_string(messageNumber)));
}

void WSAppSequenceHeader::parse(_xmlNode* node)
{
    instanceId = unsignedValue(XMLElement::attributeValue(node, "InstanceId"));
    sequenceId = XMLElement::attributeValue(node, "SequenceId");
    messageNumber = unsignedValue(XMLElement::attributeValue(node, "MessageNumber"));
}
