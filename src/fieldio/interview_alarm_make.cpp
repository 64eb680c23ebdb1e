// The typed messages of the alarm service's "interVIEW_AlarmMake" operation.
#include "fieldio/interview_alarm_make.h"

#include "fieldio/interview_alarm_namespace.h"
#include "xml/xml_element.h"

#include <libxml/tree.h>

#include <array>
#include <utility>

namespace {

using dvr::UString;

UString serviceNamespace()
{
    return UString::fromASCII(dvr::interview::serviceNamespace);
}

// The elements of the request in the order they are written, with the field each one carries.
// Elements past the first four are left out when their field is empty.
std::array<std::pair<char const*, UString IVinterVIEW_AlarmMake::*>, 8> constexpr requestFields = {{
    {"ivAuth", &IVinterVIEW_AlarmMake::auth},
    {"ivChip", &IVinterVIEW_AlarmMake::chip},
    {"ivZone", &IVinterVIEW_AlarmMake::zone},
    {"ivType", &IVinterVIEW_AlarmMake::type},
    {"ivComment", &IVinterVIEW_AlarmMake::comment},
    {"ivLatitude", &IVinterVIEW_AlarmMake::latitude},
    {"ivLongitude", &IVinterVIEW_AlarmMake::longitude},
    {"ivExtra", &IVinterVIEW_AlarmMake::extra},
}};
constexpr std::size_t alwaysWritten = 4;

void declareServiceNamespace(_xmlNode* node)
{
    XMLElement::addNamespace(node, serviceNamespace(), UString::fromASCII(dvr::interview::servicePrefix), false);
}

} // namespace

void IVinterVIEW_AlarmMake::addXml(_xmlNode* parent) const
{
    UString const ns = serviceNamespace();
    _xmlNode* const element = XMLElement::addChild(parent, elementName(), ns, UString());
    for (std::size_t i = 0; i < requestFields.size(); ++i) {
        UString const& value = this->*requestFields[i].second;
        if (i < alwaysWritten || !value.empty())
            XMLElement::addChild(element, UString::fromASCII(requestFields[i].first), ns, value);
    }
}

void IVinterVIEW_AlarmMake::parse(_xmlNode* node)
{
    if (node == nullptr)
        return;
    for (_xmlNode* child = node->children; child != nullptr; child = child->next) {
        for (auto const& [name, field] : requestFields) {
            if (XMLElement::isElement(UString::fromASCII(name), child)) {
                this->*field = XMLElement::nodeValue(child);
                break;
            }
        }
    }
}

void IVinterVIEW_AlarmMake::addNamespaces(_xmlNode* envelope) const
{
    declareServiceNamespace(envelope);
}

void IVinterVIEW_AlarmMakeResponse::addXml(_xmlNode* parent) const
{
    UString const ns = serviceNamespace();
    _xmlNode* const element = XMLElement::addChild(parent, elementName(), ns, UString());
    XMLElement::addChild(element, dvr::US("result"), ns, result);
}

void IVinterVIEW_AlarmMakeResponse::parse(_xmlNode* node)
{
    if (node == nullptr)
        return;
    for (_xmlNode* child = node->children; child != nullptr; child = child->next) {
        if (XMLElement::isElement(dvr::US("result"), child))
            result = XMLElement::nodeValue(child);
    }
}

void IVinterVIEW_AlarmMakeResponse::addNamespaces(_xmlNode* envelope) const
{
    declareServiceNamespace(envelope);
}
