// The common base of the per-service capabilities payloads.
#include "onvif/service/onvif_service_capabilities.h"

#include "onvif/service/onvif_namespaces.h"
#include "onvif/service/onvif_xml.h"

#include <wx/debug.h>

// Frames the capabilities payload of one service. Writing creates the Capabilities element in the
// namespace of the stored service and hands it to the derived class to fill. Reading shows the
// derived class the element itself first, for its attributes, and then each child node.
dvr::UString ONVIFDefaultServiceCapabilities::serviceNamespace(Service service)
{
    switch (service) {
    case DeviceService:
        return dvr::onvifns::device;
    case EventService:
        return dvr::onvifns::events;
    case MediaService:
        return dvr::onvifns::media;
    case PTZService:
        return dvr::onvifns::ptz;
    }
    wxFAIL_MSG("serviceNamespace: no such service");
    return {};
}

void ONVIFDefaultServiceCapabilities::addXml(_xmlNode* parent) const
{
    onAddXml(XMLElement::addChild(parent, "Capabilities", serviceNamespace(m_service), dvr::UString()));
}

void ONVIFDefaultServiceCapabilities::parse(_xmlNode* element)
{
    onParseStarted(element);
    for (_xmlNode* child : dvr::onvif::children(element))
        onNode(child);
}
