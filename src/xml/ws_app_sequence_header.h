// The WS-Discovery AppSequence header: the sender's instance id, a sequence id and the message number.
#pragma once

#include "xml/ws_discovery_element.h"

#include <cstdint>

// Owned by the envelope whose header list holds it; made unbound, so it writes in the 2009/01
// discovery namespace. One thread at a time.
class WSAppSequenceHeader : public WSDiscoveryElement, public WSHeader {
public:
    WSAppSequenceHeader() : WSElement(nullptr) {}

    // An empty "AppSequence" under the Header element with InstanceId, SequenceId (also when empty)
    // and MessageNumber, in that order.
    void addXml(_xmlNode* parent) const override;
    // The three attributes by local name; the numbers as strtoul reads them, a missing or unreadable
    // one 0, a value beyond 32 bits 4294967295.
    void parse(_xmlNode* node) override;

    std::uint32_t instanceId = 0;
    dvr::UString sequenceId;
    std::uint32_t messageNumber = 0;
};
