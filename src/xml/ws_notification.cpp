// The WS-BaseNotification stand-ins that the WS envelope needs.
#include "xml/ws_notification.h"

#include "xml/namespace_names.h"

void WSSubscriptionManagerBody::addNamespaces(_xmlNode* envelope) const
{
    XMLElement::addNamespace(envelope, dvr::xmlns::baseNotification, "wsnt", true);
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
