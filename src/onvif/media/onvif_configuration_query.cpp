// The shared parts of the media service's configuration queries.
#include "onvif/media/onvif_configuration_query.h"

#include "onvif/service/onvif_namespaces.h"
#include "onvif/service/onvif_xml.h"
#include "xml/xml_element.h"

namespace dvr::onvif {

// Writes and reads the two shapes the configuration queries share: a request wrapping a token and
// a response wrapping one configuration. The writers create their outer element under the given
// parent, while the readers expect that outer element itself and look through its children.
void addConfigurationRequest(_xmlNode* parent, UString const& request, UString const& token)
{
    _xmlNode* element = XMLElement::addChild(parent, request, onvifns::media, UString());
    XMLElement::addChild(element, "ConfigurationToken", onvifns::media, token);
}

UString configurationToken(_xmlNode* element, UString const& token)
{
    // Starting from the caller's token keeps the old value when the element is absent.
    UString result = token;
    for (_xmlNode* child : children(element)) {
        if (XMLElement::isElement("ConfigurationToken", child))
            result = XMLElement::nodeValue(child);
    }
    return result;
}

void addConfigurationResponse(_xmlNode* parent, UString const& response, XMLElement const& configuration)
{
    _xmlNode* element = XMLElement::addChild(parent, response, onvifns::media, UString());
    configuration.addXml(XMLElement::addChild(element, "Configuration", onvifns::media, UString()));
}

void parseConfigurationResponse(_xmlNode* element, XMLElement& configuration)
{
    for (_xmlNode* child : children(element)) {
        // Repeated elements are all parsed into the same object, one after another.
        if (XMLElement::isElement("Configuration", child))
            configuration.parse(child);
    }
}

} // namespace dvr::onvif
