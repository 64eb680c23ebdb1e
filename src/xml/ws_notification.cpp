// The WS-BaseNotification fault and the subscription-manager bodies.
#include "xml/ws_notification.h"

#include "xml/namespace_names.h"
#include "xml/xml_element.h"

#include <libxml/tree.h>

_xmlNode* WSSubscriptionManagerBody::addOwnElement(_xmlNode* parent) const
{
    return XMLElement::addChild(parent, elementName(), dvr::xmlns::baseNotification, dvr::UString());
}

void WSSubscriptionManagerBody::addXml(_xmlNode* parent) const
{
    addOwnElement(parent);
}

void WSSubscriptionManagerBody::parse(_xmlNode*)
{
}

void WSSubscriptionManagerRenew::addXml(_xmlNode* parent) const
{
    terminationTime.addXml(
        XMLElement::addChild(addOwnElement(parent), "TerminationTime", dvr::xmlns::baseNotification, dvr::UString()));
}

void WSSubscriptionManagerRenew::parse(_xmlNode* node)
{
    if (node == nullptr)
        return;
    for (_xmlNode* child = node->children; child != nullptr; child = child->next) {
        if (XMLElement::isElement("TerminationTime", child))
            terminationTime.parse(child);
    }
}

WSSubscriptionManagerRenewResponse::WSSubscriptionManagerRenewResponse(WSEnvelope const* owner)
    : WSElement(owner), WSSubscriptionManagerBody(WSActionHeader::RenewResponse, owner, "RenewResponse")
{
    currentTime.setAbsoluteTime(wxDateTime(static_cast<time_t>(dvrTime::now().secs())));
}

void WSSubscriptionManagerRenewResponse::addXml(_xmlNode* parent) const
{
    _xmlNode* response = addOwnElement(parent);
    terminationTime.addXml(
        XMLElement::addChild(response, "TerminationTime", dvr::xmlns::baseNotification, dvr::UString()));
    if (currentTime.time.secs() != -1)
        currentTime.addXml(XMLElement::addChild(response, "CurrentTime", dvr::xmlns::baseNotification, dvr::UString()));
}

void WSSubscriptionManagerRenewResponse::parse(_xmlNode* node)
{
    if (node == nullptr)
        return;
    for (_xmlNode* child = node->children; child != nullptr; child = child->next) {
        if (XMLElement::isElement("TerminationTime", child))
            terminationTime.parse(child);
        else if (XMLElement::isElement("CurrentTime", child))
            currentTime.parse(child);
    }
}

WSFault::WSFault(std::unique_ptr<WSBaseFault> baseFault)
{
    code = std::make_unique<SOAPFaultCode>(SOAPFaultCode::SenderFault);
    reason.texts.push_back(baseFault->reason());
    detail = std::make_unique<WSDetail>(std::move(baseFault));
}

WSFault::~WSFault() = default;

std::unique_ptr<SOAPDetail> WSFault::createDetail() const
{
    return std::make_unique<WSDetail>();
}
