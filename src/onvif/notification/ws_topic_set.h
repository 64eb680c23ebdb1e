// The root topics written into a WS-Topics topic set element.
#pragma once

#include "xml/ws_body.h"

#include <vector>

class WSTopicSetTopic;

// Does not own its roots: whoever fills `roots` decides their fate. Written only. One thread at a time.
class WSTopicSet : public WSBody {
public:
    WSTopicSet() : WSElement(nullptr), WSBody(nullptr) {}

    // Writes each root, in order, as a child of the element the caller made for the set; nothing of its own.
    void addXml(_xmlNode* parent) const override;
    void parse(_xmlNode* node) override;

    std::vector<WSTopicSetTopic*> roots;
};
