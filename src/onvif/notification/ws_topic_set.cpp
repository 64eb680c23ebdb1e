// The root topics written into a WS-Topics topic set element.
#include "onvif/notification/ws_topic_set.h"

#include "onvif/notification/ws_topic_set_topic.h"

void WSTopicSet::addXml(_xmlNode* parent) const
{
    for (WSTopicSetTopic const* root : roots)
        root->addXml(parent);
}

void WSTopicSet::parse(_xmlNode*)
{
}
