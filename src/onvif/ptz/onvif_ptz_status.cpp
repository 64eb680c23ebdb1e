// The status of a PTZ unit and the GetStatus messages of the ONVIF PTZ service.
#include "onvif/ptz/onvif_ptz_status.h"

#include "onvif/service/onvif_namespaces.h"
#include "onvif/service/onvif_xml.h"
#include "xml/xml_element.h"

// Converts move statuses to and from text and builds or reads the GetStatus messages. The response
// body makes the outer element, the status writes "PTZStatus" inside it, and the position vector
// fills "Position". Reading follows the same path down, overwriting only fields whose elements are
// present, so repeated elements are laid over one another.
dvr::UString ONVIFPTZStatus::toString(MoveStatus status)
{
    switch (status) {
    case UNKNOWN:
        return "UNKNOWN";
    case IDLE:
        return "IDLE";
    case MOVING:
        return "MOVING";
    }
    // Reached only by a value outside the enumeration, such as 3, which is then written as an
    // empty element.
    return {};
}

ONVIFPTZStatus::MoveStatus ONVIFPTZStatus::toMoveStatus(dvr::UString const& text)
{
    // UNKNOWN needs no place in this list because it is the fallback below. Comparing with
    // toString keeps the written and read texts the same; "Idle" differs in case and gives
    // UNKNOWN.
    for (MoveStatus const status : {IDLE, MOVING}) {
        if (text == toString(status))
            return status;
    }
    return UNKNOWN;
}

void ONVIFPTZStatus::addXml(_xmlNode* parent) const
{
    using dvr::onvifns::ptz;
    using dvr::onvifns::schema;
    _xmlNode* element = XMLElement::addChild(parent, "PTZStatus", ptz, dvr::UString());
    position.addXml(XMLElement::addChild(element, "Position", schema, dvr::UString()));
    _xmlNode* moveStatus = XMLElement::addChild(element, "MoveStatus", ptz, dvr::UString());
    XMLElement::addChild(moveStatus, "PanTilt", ptz, toString(moveStatusPanTilt));
    XMLElement::addChild(moveStatus, "Zoom", ptz, toString(moveStatusZoom));
    if (!error.empty())
        XMLElement::addChild(element, "Error", schema, error);
}

void ONVIFPTZStatus::parse(_xmlNode* element)
{
    for (_xmlNode* child : dvr::onvif::children(element)) {
        if (XMLElement::isElement("Position", child)) {
            position.parse(child);
        } else if (XMLElement::isElement("MoveStatus", child)) {
            // A "MoveStatus" holding only "Zoom" changes the zoom status and leaves the pan/tilt
            // one as it was.
            for (_xmlNode* status : dvr::onvif::children(child)) {
                if (XMLElement::isElement("PanTilt", status))
                    moveStatusPanTilt = toMoveStatus(XMLElement::nodeValue(status));
                else if (XMLElement::isElement("Zoom", status))
                    moveStatusZoom = toMoveStatus(XMLElement::nodeValue(status));
            }
        } else if (XMLElement::isElement("Error", child)) {
            error = XMLElement::nodeValue(child);
        }
    }
}

// Only the names differ from other simple requests; writing and reading are left to the base.
PTZGetStatusBody::PTZGetStatusBody()
    : ONVIFDefaultGetBody("GetStatus", dvr::onvifns::ptz, "ProfileToken", dvr::UString())
{
}

void PTZGetStatusResponseBody::addXml(_xmlNode* parent) const
{
    ptzStatus.addXml(XMLElement::addChild(parent, "GetStatusResponse", dvr::onvifns::ptz, dvr::UString()));
}

void PTZGetStatusResponseBody::parse(_xmlNode* element)
{
    // The status is not reset between children: a second "PTZStatus" without "Error" keeps the
    // first one's error text.
    for (_xmlNode* child : dvr::onvif::children(element)) {
        if (XMLElement::isElement("PTZStatus", child))
            ptzStatus.parse(child);
    }
}
