// The coordinate spaces of the ONVIF PTZ service.
#include "onvif/ptz/onvif_ptz_space.h"

#include "onvif/service/onvif_namespaces.h"
#include "onvif/service/onvif_xml.h"
#include "xml/xml_element.h"

#include <string>

namespace {

// One row ties a space type to its URI path and element name. The table of these rows is the
// single source for toURI, toType and elementName, so a new space needs a row here as well as an
// enumerator, and a decision in isTwoDimensional.
struct SpaceRow {
    ONVIFPTZSpace::Type type;
    char const* path;
    char const* element;
};

// Every generic space: its URI below the ONVIF root and the element a space of that type is written as.
constexpr SpaceRow spaceRows[] = {
    {ONVIFPTZSpace::AbsolutePanTiltPositionSpace, "/ver10/tptz/PanTiltSpaces/PositionGenericSpace",
     "AbsolutePanTiltPositionSpace"},
    {ONVIFPTZSpace::AbsoluteZoomPositionSpace, "/ver10/tptz/ZoomSpaces/PositionGenericSpace",
     "AbsoluteZoomPositionSpace"},
    {ONVIFPTZSpace::RelativePanTiltTranslationSpace, "/ver10/tptz/PanTiltSpaces/TranslationGenericSpace",
     "RelativePanTiltTranslationSpace"},
    {ONVIFPTZSpace::RelativeZoomTranslationSpace, "/ver10/tptz/ZoomSpaces/TranslationGenericSpace",
     "RelativeZoomTranslationSpace"},
    {ONVIFPTZSpace::ContinuousPanTiltVelocitySpace, "/ver10/tptz/PanTiltSpaces/VelocityGenericSpace",
     "ContinuousPanTiltVelocitySpace"},
    {ONVIFPTZSpace::ContinuousZoomVelocitySpace, "/ver10/tptz/ZoomSpaces/VelocityGenericSpace",
     "ContinuousZoomVelocitySpace"},
    {ONVIFPTZSpace::PanTiltSpeedSpace, "/ver10/tptz/PanTiltSpaces/GenericSpeedSpace", "PanTiltSpeedSpace"},
    {ONVIFPTZSpace::ZoomSpeedSpace, "/ver10/tptz/ZoomSpaces/ZoomGenericSpeedSpace", "ZoomSpeedSpace"},
};

constexpr char onvifRoot[] = "http://www.onvif.org";

// The pointer refers to the static table, so callers never free it. It is null for UnknownSpace
// and for values outside the enumeration, such as 9, and callers must check for that.
SpaceRow const* rowOf(ONVIFPTZSpace::Type type)
{
    for (SpaceRow const& row : spaceRows) {
        if (row.type == type)
            return &row;
    }
    return nullptr;
}

// PanTiltSpeedSpace is not listed despite its name: it has a single X range, so its Y range is
// neither written nor read.
bool isTwoDimensional(ONVIFPTZSpace::Type type)
{
    return type == ONVIFPTZSpace::AbsolutePanTiltPositionSpace ||
           type == ONVIFPTZSpace::RelativePanTiltTranslationSpace ||
           type == ONVIFPTZSpace::ContinuousPanTiltVelocitySpace;
}

} // namespace

void ONVIFXYRange::addXml(_xmlNode* parent) const
{
    if (type == Undefined)
        return;
    using dvr::onvifns::schema;
    _xmlNode* element = XMLElement::addChild(parent, dvr::UString::fromASCII(type == XRange ? "XRange" : "YRange"),
                                             schema, dvr::UString());
    XMLElement::addChild(element, "Min", schema, dvr::onvif::decimal(min));
    XMLElement::addChild(element, "Max", schema, dvr::onvif::decimal(max));
}

void ONVIFXYRange::parse(_xmlNode* element)
{
    if (XMLElement::isElement("XRange", element)) {
        type = XRange;
    } else if (XMLElement::isElement("YRange", element)) {
        type = YRange;
    } else {
        // Only the type is reset. Reading "ZRange" into an X range of 3 to 4 leaves the bounds 3
        // and 4, but the range then writes nothing.
        type = Undefined;
        return;
    }
    // A missing bound keeps its value: -1 to 1 read from an element with only "Max" 4 becomes -1
    // to 4.
    for (_xmlNode* child : dvr::onvif::children(element)) {
        if (XMLElement::isElement("Min", child))
            min = XMLElement::intNodeValue(child);
        else if (XMLElement::isElement("Max", child))
            max = XMLElement::intNodeValue(child);
    }
}

void ONVIFRange::addXml(_xmlNode* parent) const
{
    using dvr::onvifns::schema;
    // elementName is virtual, so a generic space written through this code gets its own element
    // name instead of "Range".
    _xmlNode* element = XMLElement::addChild(parent, elementName(), schema, dvr::UString());
    XMLElement::addChild(element, "URI", schema, uri);
    xRange.addXml(element);
    if (twoDimensional == 1)
        yRange.addXml(element);
}

void ONVIFRange::parse(_xmlNode* element)
{
    if (XMLElement::name(element).empty())
        return;
    for (_xmlNode* child : dvr::onvif::children(element)) {
        if (XMLElement::isElement("URI", child))
            uri = XMLElement::nodeValue(child);
        if (XMLElement::isElement("XRange", child))
            xRange.parse(child);
        // The flag was set at construction and does not follow a "URI" read just above. A pan/tilt
        // space that reads a zoom URI still takes the "YRange", though as a one-dimensional space
        // would not.
        if (twoDimensional == 1 && XMLElement::isElement("YRange", child))
            yRange.parse(child);
    }
}

dvr::UString ONVIFRange::elementName() const
{
    return "Range";
}

ONVIFPTZSpace::ONVIFPTZSpace(Type type, std::int32_t xMin, std::int32_t xMax, std::int32_t yMin, std::int32_t yMax)
    : ONVIFRange(isTwoDimensional(type) ? 1 : 0)
{
    // These members belong to the base class, so they are assigned here and cannot stand in the
    // initializer list.
    uri = toURI(type);
    xRange = ONVIFXYRange(ONVIFXYRange::XRange, xMin, xMax);
    yRange = ONVIFXYRange(ONVIFXYRange::YRange, yMin, yMax);
}

void ONVIFPTZSpace::addXml(_xmlNode* parent) const
{
    // Without this test the base would add an element with an empty name, since elementName has
    // none to give.
    if (type() != UnknownSpace)
        ONVIFRange::addXml(parent);
}

ONVIFPTZSpace::Type ONVIFPTZSpace::type() const
{
    // Worked out from the URI on each call and not stored, so assigning uri changes the type and
    // element name at once.
    return toType(uri);
}

dvr::UString ONVIFPTZSpace::elementName() const
{
    SpaceRow const* row = rowOf(type());
    return row != nullptr ? dvr::UString::fromASCII(row->element) : dvr::UString();
}

dvr::UString ONVIFPTZSpace::toURI(Type type)
{
    SpaceRow const* row = rowOf(type);
    return row != nullptr ? dvr::UString::fromASCII(std::string(onvifRoot) + row->path) : dvr::UString();
}

ONVIFPTZSpace::Type ONVIFPTZSpace::toType(dvr::UString const& uri)
{
    for (SpaceRow const& row : spaceRows) {
        // The full URI is compared with no trimming or case folding: a leading blank or
        // "zoomspaces" for "ZoomSpaces" matches no row.
        if (uri.getUTF8() == std::string(onvifRoot) + row.path)
            return row.type;
    }
    return UnknownSpace;
}
