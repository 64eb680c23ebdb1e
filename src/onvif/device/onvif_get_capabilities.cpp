// The device service's GetCapabilities request and answer.
#include "onvif/device/onvif_get_capabilities.h"

#include "onvif/service/onvif_namespaces.h"
#include "onvif/service/onvif_xml.h"

#include <algorithm>

// Carries the GetCapabilities exchange: the request holds a list of wanted categories, the
// response a list of owned category bodies. After the request's parse has filled its list,
// isRequested and hasInvalidCategories answer from that list. The response makes one element per
// body and lets the body fill it; reading goes the other way through a factory that picks the body
// for each node.
void GetCapabilitiesBody::addXml(_xmlNode* parent) const
{
    _xmlNode* request = XMLElement::addChild(parent, "GetCapabilities", dvr::onvifns::device, dvr::UString());
    for (auto const category : categories) {
        // A category read from an unknown text is no broken expectation: it is written as it came,
        // without a name.
        dvr::UString const text = category == ONVIFDefaultCapabilitiesBody::NoCategory
                                      ? dvr::UString()
                                      : ONVIFDefaultCapabilitiesBody::toString(category);
        XMLElement::addChild(request, "Category", dvr::onvifns::device, text);
    }
}

void GetCapabilitiesBody::parse(_xmlNode* element)
{
    for (_xmlNode* child : dvr::onvif::children(element)) {
        // Once the list is full, further Category children are passed over without an error.
        if (XMLElement::isElement("Category", child) && dvr::onvif::hasRoom(categories))
            categories.push_back(ONVIFDefaultCapabilitiesBody::toCategory(XMLElement::nodeValue(child)));
    }
}

// With just Media listed, Media is requested and PTZ is not. A list holding nothing but NoCategory
// is not empty, so it does not count as a request for everything.
bool GetCapabilitiesBody::isRequested(ONVIFDefaultCapabilitiesBody::Category category) const
{
    auto const listed = [this](ONVIFDefaultCapabilitiesBody::Category wanted) {
        return std::find(categories.begin(), categories.end(), wanted) != categories.end();
    };
    return categories.empty() || listed(ONVIFDefaultCapabilitiesBody::All) || listed(category);
}

// Works because parse stores NoCategory for an unknown text instead of dropping the entry.
bool GetCapabilitiesBody::hasInvalidCategories() const
{
    return std::find(categories.begin(), categories.end(), ONVIFDefaultCapabilitiesBody::NoCategory) !=
           categories.end();
}

void GetCapabilitiesResponseBody::addXml(_xmlNode* parent) const
{
    _xmlNode* response = XMLElement::addChild(parent, "GetCapabilitiesResponse", dvr::onvifns::device, dvr::UString());
    _xmlNode* list = XMLElement::addChild(response, "Capabilities", dvr::onvifns::device, dvr::UString());
    for (auto const& body : capabilities) {
        // The element's name comes from the body's category. Entries are dereferenced without a
        // check, so the list must hold no null pointers; parse adds none.
        dvr::UString const name = ONVIFDefaultCapabilitiesBody::toString(body->category());
        body->addXml(XMLElement::addChild(list, name, dvr::onvifns::schema, dvr::UString()));
    }
}

void GetCapabilitiesResponseBody::parse(_xmlNode* element)
{
    for (_xmlNode* child : dvr::onvif::children(element)) {
        if (!XMLElement::isElement("Capabilities", child))
            continue;
        for (_xmlNode* node : dvr::onvif::children(child)) {
            // Returning leaves both loops at once, as a full list cannot take bodies from a later
            // Capabilities element either.
            if (!dvr::onvif::hasRoom(capabilities))
                return;
            // A null result means the node has no category body, and it is skipped.
            if (auto body = ONVIFDefaultCapabilitiesBody::create(node))
                capabilities.push_back(std::move(body));
        }
    }
}
