// The WS-Addressing Action header and the one list of WS actions the system knows, with their action
// URIs and the factory of a message's body object.
#pragma once

#include "xml/ws_element.h"

#include <memory>

class SOAPBody;

class WSActionHeader : public WSHeader {
public:
    // Numbers shared with the discovery and device service code; never renumber.
    enum Action : int {
        NoAction = 0,
        Fault = 1,
        Hello = 2,
        Bye = 3,
        Probe = 4,
        ProbeMatches = 5,
        Resolve = 6,
        ResolveMatches = 7,
        Notify = 8,
        Hello2005 = 9,
        Bye2005 = 10,
        Probe2005 = 11,
        ProbeMatches2005 = 12,
        Resolve2005 = 13,
        ResolveMatches2005 = 14,
        Notify2005 = 15,
        UnsubscribeRequest = 16,
        UnsubscribeResponse = 17,
        RenewRequest = 18,
        RenewResponse = 19,
        PauseSubscriptionRequest = 20,
        PauseSubscriptionResponse = 21,
        ResumeSubscriptionRequest = 22,
        ResumeSubscriptionResponse = 23,
        CreatePullPointSubscriptionRequest = 24,
        GetEventPropertiesRequest = 25,
        GetServiceCapabilities = 26,
        SetSynchronizationPointRequest = 27,
        CreatePullPointSubscriptionResponse = 28,
        GetEventPropertiesResponse = 29,
        GetServiceCapabilitiesResponse = 30,
        SetSynchronizationPointResponse = 31,
    };

    explicit WSActionHeader(Action value = NoAction) : action(value) {}

    // The action URI; "" for NoAction and any value outside 0 to 31.
    static dvr::UString toString(Action action);
    // The first of 1 to 31 whose URI equals text byte for byte (so the shared Notify URI gives
    // Notify, never Notify2005); NoAction when none does.
    static Action toAction(dvr::UString const& text);
    // The discovery 2009/01 namespace for 2 to 8, the 2005/04 one for 9 to 15, the base notification
    // namespace for 16 to 23, else "".
    static dvr::UString nameSpace(Action action);
    // The body element of the pause and resume operations; "" for every other action.
    static dvr::UString elementName(Action action);

    // A new, default body object of the class for `action`, or null for actions without one.
    // Subscription-manager bodies get owner; discovery bodies get none.
    std::unique_ptr<SOAPBody> createBody(WSEnvelope const* owner) const;

    // An Action element in addressingNamespace with the URI as text (empty for NoAction).
    void addXml(_xmlNode* parent) const override;
    // The untrimmed text of the element read with toAction.
    void parse(_xmlNode* node) override;

    Action action = NoAction;
};
