// WS-BaseFaults and the notification fault kinds.
#include "xml/ws_base_fault.h"

#include "xml/namespace_names.h"

#include <libxml/tree.h>

// Builds and reads fault elements with a timestamp and an optional description, and names the
// notification fault kinds. A fault is stamped with the current time on construction, and parse
// replaces that with the received values. WSDetail forwards writing and the namespace list to the
// fault it holds, if there is one.
WSBaseFault::WSBaseFault(WSEnvelope const* owner) : WSElement(owner)
{
    timestamp.setAbsoluteTime(wxDateTime(static_cast<time_t>(dvrTime::now().secs())));
}

WSBaseFault::~WSBaseFault() = default;

void WSBaseFault::addXml(_xmlNode* parent) const
{
    // The fault element takes its name and namespace from faultName and faultNamespace, but its
    // children are put in the base faults namespace whatever those return.
    _xmlNode* fault = XMLElement::addChild(parent, faultName(), faultNamespace(), dvr::UString());
    timestamp.addXml(XMLElement::addChild(fault, "Timestamp", dvr::xmlns::baseFaults, dvr::UString()));
    // An empty description writes no element at all.
    if (!description.empty())
        XMLElement::addChild(fault, "Description", dvr::xmlns::baseFaults, description);
}

void WSBaseFault::parse(_xmlNode* faultElement)
{
    if (faultElement == nullptr)
        return;
    // The order of the children does not matter, and the last Description wins. A missing child
    // leaves its field alone, so without a Timestamp the construction time remains.
    for (_xmlNode* child = faultElement->children; child != nullptr; child = child->next) {
        if (XMLElement::isElement("Timestamp", child))
            timestamp.parse(child);
        else if (XMLElement::isElement("Description", child))
            description = XMLElement::nodeValue(child);
    }
}

XMLNamespaceURIs WSBaseFault::namespaces() const
{
    return {faultNamespace()};
}

dvr::UString WSBaseFault::faultNamespace() const
{
    return dvr::xmlns::baseFaults;
}

WSBaseNotificationFault::~WSBaseNotificationFault() = default;

dvr::UString WSBaseNotificationFault::toString(Type type)
{
    // Indexed by the fault type, so the order must follow the Type numbers; entry 0 is the empty
    // name.
    static char const* const names[] = {"",
                                        "SubscribeCreationFailedFault",
                                        "InvalidFilterFault",
                                        "TopicExpressionDialectUnknownFault",
                                        "InvalidTopicExpressionFault",
                                        "TopicNotSupportedFault",
                                        "MultipleTopicsSpecifiedFault",
                                        "InvalidProducerPropertiesExpressionFault",
                                        "InvalidMessageContentExpressionFault",
                                        "UnrecognizedPolicyRequestFaultType",
                                        "UnsupportedPolicyRequestFault",
                                        "NotifyMessageNotSupportedFault",
                                        "UnacceptableInitialTerminationTimeFault",
                                        "NoCurrentMessageOnTopicFault",
                                        "UnableToGetMessagesFault",
                                        "UnableToDestroyPullPointFault",
                                        "UnableToCreatePullPointFault",
                                        "UnacceptableTerminationTimeFault",
                                        "UnableToDestroySubscriptionFault",
                                        "PauseFailedFault",
                                        "ResumeFailedFault"};
    // The limit follows the table's size: with 21 entries, type 20 gives "ResumeFailedFault" and
    // 21 an empty text.
    if (type < 0 || static_cast<std::size_t>(type) >= std::size(names))
        return {};
    return dvr::UString::fromASCII(names[type]);
}

std::unique_ptr<SOAPReasonText> WSBaseNotificationFault::reason() const
{
    // The fault's name doubles as its English reason, so a type outside the table gives an empty
    // reason text.
    return std::make_unique<SOAPReasonText>(toString(faultType), SOAPText::English);
}

WSDetail::~WSDetail() = default;

void WSDetail::addXml(_xmlNode* detailElement) const
{
    // Without a fault the detail element stays as the caller made it.
    if (baseFault != nullptr)
        baseFault->addXml(detailElement);
}

// Takes nothing from a received detail, so baseFault is left unchanged.
void WSDetail::parse(_xmlNode*)
{
}

XMLNamespaceURIs WSDetail::namespaces() const
{
    return baseFault != nullptr ? baseFault->namespaces() : XMLNamespaceURIs{};
}
