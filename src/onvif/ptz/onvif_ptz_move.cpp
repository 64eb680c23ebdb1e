// The move, stop and home position requests of the ONVIF PTZ service.
#include "onvif/ptz/onvif_ptz_move.h"

#include "onvif/service/onvif_namespaces.h"
#include "onvif/service/onvif_xml.h"
#include "xml/xml_element.h"

#include <initializer_list>
#include <utility>

namespace {

using VectorItem = std::pair<char const*, ONVIFPTZSpeed*>;
using WrittenVector = std::pair<char const*, ONVIFPTZSpeed const*>;

// The operation element with its token and vectors, in the order given.
_xmlNode* writeMove(_xmlNode* parent, char const* operation, dvr::UString const& token,
                    std::initializer_list<WrittenVector> vectors)
{
    using dvr::onvifns::ptz;
    _xmlNode* element = XMLElement::addChild(parent, dvr::UString::fromASCII(operation), ptz, dvr::UString());
    XMLElement::addChild(element, "ProfileToken", ptz, token);
    for (WrittenVector const& vector : vectors)
        vector.second->addXml(
            XMLElement::addChild(element, dvr::UString::fromASCII(vector.first), ptz, dvr::UString()));
    return element;
}

void readMove(_xmlNode* element, dvr::UString& token, std::initializer_list<VectorItem> vectors)
{
    for (_xmlNode* child : dvr::onvif::children(element)) {
        if (XMLElement::isElement("ProfileToken", child)) {
            token = XMLElement::nodeValue(child);
            continue;
        }
        for (VectorItem const& vector : vectors) {
            if (XMLElement::isElement(dvr::UString::fromASCII(vector.first), child)) {
                vector.second->parse(child);
                break;
            }
        }
    }
}

} // namespace

void ONVIFAbsoluteMoveBody::addXml(_xmlNode* parent) const
{
    writeMove(parent, "AbsoluteMove", profileToken, {{"Position", &position}, {"Speed", &speed}});
}

void ONVIFAbsoluteMoveBody::parse(_xmlNode* element)
{
    readMove(element, profileToken, {{"Position", &position}, {"Speed", &speed}});
}

void ONVIFRelativeMoveBody::addXml(_xmlNode* parent) const
{
    writeMove(parent, "RelativeMove", profileToken, {{"Translation", &translation}, {"Speed", &speed}});
}

void ONVIFRelativeMoveBody::parse(_xmlNode* element)
{
    readMove(element, profileToken, {{"Translation", &translation}, {"Speed", &speed}});
}

void ONVIFContinuousMoveBody::addXml(_xmlNode* parent) const
{
    _xmlNode* element = writeMove(parent, "ContinuousMove", profileToken, {{"Velocity", &velocity}});
    if (timeout.hasValue && !timeout.absolute)
        timeout.addXml(XMLElement::addChild(element, "Timeout", dvr::onvifns::ptz, dvr::UString()));
}

void ONVIFContinuousMoveBody::parse(_xmlNode* element)
{
    readMove(element, profileToken, {{"Velocity", &velocity}});
    for (_xmlNode* child : dvr::onvif::children(element)) {
        if (!XMLElement::isElement("Timeout", child))
            continue;
        XMLAbsoluteOrRelativeTimeType read{false};
        read.parse(child);
        if (read.hasValue && !read.absolute)
            timeout = read;
    }
}

void ONVIFPTZStopBody::addXml(_xmlNode* parent) const
{
    using dvr::onvifns::ptz;
    _xmlNode* element = XMLElement::addChild(parent, "Stop", ptz, dvr::UString());
    XMLElement::addChild(element, "ProfileToken", ptz, profileToken);
    if (panTilt)
        XMLElement::addBoolChild(element, "PanTilt", ptz, true);
    if (zoom)
        XMLElement::addBoolChild(element, "Zoom", ptz, true);
}

void ONVIFPTZStopBody::parse(_xmlNode* element)
{
    for (_xmlNode* child : dvr::onvif::children(element)) {
        if (XMLElement::isElement("ProfileToken", child))
            profileToken = XMLElement::nodeValue(child);
        else if (XMLElement::isElement("PanTilt", child))
            panTilt = XMLElement::boolNodeValue(child);
        else if (XMLElement::isElement("Zoom", child))
            zoom = XMLElement::boolNodeValue(child);
    }
}

void ONVIFSetHomePositionBody::addXml(_xmlNode* parent) const
{
    writeMove(parent, "SetHomePosition", profileToken, {});
}

void ONVIFSetHomePositionBody::parse(_xmlNode* element)
{
    readMove(element, profileToken, {});
}

void ONVIFGotoHomePositionBody::addXml(_xmlNode* parent) const
{
    writeMove(parent, "GotoHomePosition", profileToken, {{"Speed", &speed}});
}

void ONVIFGotoHomePositionBody::parse(_xmlNode* element)
{
    readMove(element, profileToken, {{"Speed", &speed}});
}
