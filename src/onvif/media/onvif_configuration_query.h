// What the two configuration queries of the media service share: writing and reading the token of
// the request and the "Configuration" element of the response.
#pragma once

#include "text/ustring.h"

struct _xmlNode;
class XMLElement;

namespace dvr::onvif {

// Adds the request element named request (media namespace) with its "ConfigurationToken".
void addConfigurationRequest(_xmlNode* parent, UString const& request, UString const& token);
// The text of the last "ConfigurationToken" child of element, or token when there is none.
UString configurationToken(_xmlNode* element, UString const& token);
// Adds the response element named response with its "Configuration" (media namespace), and has the
// configuration write into the latter.
void addConfigurationResponse(_xmlNode* parent, UString const& response, XMLElement const& configuration);
// Hands each "Configuration" child of element to the configuration's parse.
void parseConfigurationResponse(_xmlNode* element, XMLElement& configuration);

} // namespace dvr::onvif
