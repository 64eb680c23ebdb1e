// The WS-Addressing Action header, the action URIs and the body factory.
#include "xml/ws_action_header.h"

#include "xml/namespace_names.h"
#include "xml/ws_body.h"
#include "xml/ws_discovery_bodies.h"
#include "xml/ws_notification.h"

#include <array>
#include <string>

namespace {

// Translates between action numbers, action URIs and the body objects that belong to them. One
// table, indexed by action number, serves both directions: toString looks a number up and toAction
// searches for a text. The header's addXml and parse go through these two, so parse must have set
// the action before createBody can choose a body class for a received message. The namespace and
// element name lookups work from the number alone, without the table.
constexpr int actionCount = 32;

// The index is not checked here; toString tests the range first and toAction loops within it. The
// table is built on the first call and lives until the program ends, so the returned reference
// stays valid.
std::string const& actionUri(int action)
{
    static std::array<std::string, actionCount> const uris = [] {
        std::string const d9 = dvr::xmlns::discovery;
        std::string const d5 = dvr::xmlns::discovery2005;
        std::string const consumer = std::string(dvr::xmlns::baseNotificationWsdl) + "/NotificationConsumer";
        std::string const manager = std::string(dvr::xmlns::baseNotificationWsdl) + "/SubscriptionManager";
        std::string const events = dvr::xmlns::onvifEventsWsdl;
        // The position of an entry is its action number, so the order must follow the enumeration:
        // UnsubscribeRequest is 16 and stands at index 16. If actionCount grows without a new
        // entry here, the array is filled up with an empty string, and toAction would then match
        // an empty text to that number.
        return std::array<std::string, actionCount>{
            "",
            dvr::xmlns::resourceFault,
            d9 + "/Hello",
            d9 + "/Bye",
            d9 + "/Probe",
            d9 + "/ProbeMatches",
            d9 + "/Resolve",
            d9 + "/ResolveMatches",
            consumer + "/Notify",
            d5 + "/Hello",
            d5 + "/Bye",
            d5 + "/Probe",
            d5 + "/ProbeMatches",
            d5 + "/Resolve",
            d5 + "/ResolveMatches",
            consumer + "/Notify",
            manager + "/UnsubscribeRequest",
            manager + "/UnsubscribeResponse",
            manager + "/RenewRequest",
            manager + "/RenewResponse",
            manager + "/PauseSubscriptionRequest",
            manager + "/PauseSubscriptionResponse",
            manager + "/ResumeSubscriptionRequest",
            manager + "/ResumeSubscriptionResponse",
            events + "/EventPortType/CreatePullPointSubscriptionRequest",
            events + "/EventPortType/GetEventPropertiesRequest",
            events + "/EventPortType/GetServiceCapabilities",
            events + "/PullPointSubscription/SetSynchronizationPointRequest",
            events + "/EventPortType/CreatePullPointSubscriptionResponse",
            events + "/EventPortType/GetEventPropertiesResponse",
            events + "/EventPortType/GetServiceCapabilitiesResponse",
            events + "/PullPointSubscription/SetSynchronizationPointResponse",
        };
    }();
    return uris[static_cast<std::size_t>(action)];
}

} // namespace

dvr::UString WSActionHeader::toString(Action action)
{
    int const value = static_cast<int>(action);
    // The enumeration can hold any int through a cast, so both ends are tested before the table is
    // indexed.
    if (value < 0 || value >= actionCount)
        return {};
    return dvr::UString::fromUTF8(actionUri(value));
}

WSActionHeader::Action WSActionHeader::toAction(dvr::UString const& text)
{
    // Starts at 1 because entry 0 is the empty text of NoAction. An empty text matches none of the
    // others and falls through to NoAction.
    for (int value = 1; value < actionCount; ++value) {
        if (text.getUTF8() == actionUri(value))
            return static_cast<Action>(value);
    }
    return NoAction;
}

dvr::UString WSActionHeader::nameSpace(Action action)
{
    int const value = static_cast<int>(action);
    // The range tests rely on each family having consecutive numbers: ProbeMatches2005 is 12,
    // which lies within 9 to 15 and so gives the 2005 namespace. Fault and the numbers from 24 up
    // fall through to the empty text.
    if (value >= Hello && value <= Notify)
        return dvr::xmlns::discovery;
    if (value >= Hello2005 && value <= Notify2005)
        return dvr::xmlns::discovery2005;
    if (value >= UnsubscribeRequest && value <= ResumeSubscriptionResponse)
        return dvr::xmlns::baseNotification;
    return {};
}

dvr::UString WSActionHeader::elementName(Action action)
{
    // A request's element drops the "Request" ending of the action, while a response's element
    // keeps "Response".
    switch (action) {
    case PauseSubscriptionRequest:
        return "PauseSubscription";
    case PauseSubscriptionResponse:
        return "PauseSubscriptionResponse";
    case ResumeSubscriptionRequest:
        return "ResumeSubscription";
    case ResumeSubscriptionResponse:
        return "ResumeSubscriptionResponse";
    default:
        return {};
    }
}

std::unique_ptr<SOAPBody> WSActionHeader::createBody(WSEnvelope const* owner) const
{
    // Both discovery versions share a body class, and the version is not passed on to the new
    // object.
    switch (action) {
    case Hello:
    case Hello2005:
        return std::make_unique<WSHelloBody>();
    case Bye:
    case Bye2005:
        return std::make_unique<WSByeBody>();
    case Probe:
    case Probe2005:
        return std::make_unique<WSProbeBody>();
    case ProbeMatches:
    case ProbeMatches2005:
        return std::make_unique<WSProbeMatchesBody>();
    case Resolve:
    case Resolve2005:
        return std::make_unique<WSResolveBody>();
    case ResolveMatches:
    case ResolveMatches2005:
        return std::make_unique<WSResolveMatchesBody>();
    case UnsubscribeRequest:
        return std::make_unique<WSSubscriptionManagerUnsubscribe>(owner);
    case UnsubscribeResponse:
        return std::make_unique<WSSubscriptionManagerUnsubscribeResponse>(owner);
    case RenewRequest:
        return std::make_unique<WSSubscriptionManagerRenew>(owner);
    case RenewResponse:
        return std::make_unique<WSSubscriptionManagerRenewResponse>(owner);
    case PauseSubscriptionRequest:
    case PauseSubscriptionResponse:
    case ResumeSubscriptionRequest:
    case ResumeSubscriptionResponse:
        // One class serves these four operations, so it is given the action to tell them apart.
        return std::make_unique<WSBody>(action, owner);
    // Reached by NoAction, Fault, both Notify actions and the numbers from 24 up, so callers must
    // expect null.
    default:
        return nullptr;
    }
}

void WSActionHeader::addXml(_xmlNode* parent) const
{
    XMLElement::addChild(parent, "Action", addressingNamespace(), toString(action));
}

void WSActionHeader::parse(_xmlNode* node)
{
    // An unknown URI is no error: it replaces any earlier action with NoAction.
    action = toAction(XMLElement::nodeValue(node));
}
