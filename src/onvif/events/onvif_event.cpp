// The recorder's event kinds, the ONVIF root topics and ONVIF topic nodes.
#include "onvif/events/onvif_event.h"

#include "onvif/events/onvif_message_description.h"
#include "onvif/service/onvif_namespaces.h"

// Describes the one event kind, the motion alarm, and builds the topic tree that announces it. The
// static ONVIFEvent functions map the kind to its root topic, topic name and message description.
// The ONVIFTopicSetTopic constructors turn such values into nodes, and motionAlarmTopicTree joins
// a root and a leaf. onTopicAdded writes a node's description into the element it is given.
dvr::UString name(ONVIFRootTopic topic)
{
    // Indexed by the enum value, so the order must follow ONVIFRootTopic: VideoSourceRootTopic is
    // 2 and picks "VideoSource". With 19 entries, 18 is the last value that yields a name; 19 is
    // caught by the range check.
    static char const* const names[] = {"",
                                        "Device",
                                        "VideoSource",
                                        "VideoEncoder",
                                        "VideoAnalytics",
                                        "RuleEngine",
                                        "PTZController",
                                        "AudioSource",
                                        "AudioEncoder",
                                        "UserAlarm",
                                        "MediaControl",
                                        "RecordingConfig",
                                        "RecordingHistory",
                                        "VideoOutput",
                                        "AudioOutput",
                                        "VideoDecoder",
                                        "AudioDecoder",
                                        "Receiver",
                                        "Monitoring"};
    if (topic < 0 || static_cast<std::size_t>(topic) >= std::size(names))
        return {};
    return dvr::UString::fromASCII(names[topic]);
}

dvr::UString onvifRootTopicNamespace()
{
    return dvr::xmlns::onvifTopics;
}

ONVIFRootTopic ONVIFEvent::rootTopic(Event event)
{
    return event == MotionAlarm ? VideoSourceRootTopic : NoRootTopic;
}

dvr::UString ONVIFEvent::topicName(Event event)
{
    return event == MotionAlarm ? dvr::UString("MotionAlarm") : dvr::UString();
}

bool ONVIFEvent::isImagingEvent(Event event)
{
    return event == MotionAlarm;
}

std::vector<dvr::UString> ONVIFEvent::sourceServices(Event)
{
    return {};
}

std::unique_ptr<ONVIFMessageDescription> ONVIFEvent::messageDescription(Event event, WSEnvelope const* owner)
{
    if (event != MotionAlarm)
        return nullptr;
    auto description = std::make_unique<ONVIFMessageDescription>(owner);
    description->isProperty = true;
    ONVIFSimpleItemDescription source;
    source.name = "Source";
    source.type = "ReferenceToken";
    // The namespace is held apart from the type name: ReferenceToken belongs to the ONVIF schema,
    // while boolean further down belongs to XML Schema.
    source.typeNamespace = dvr::onvifns::schema;
    description->source.simpleItemDescriptions.push_back(source);
    ONVIFSimpleItemDescription state;
    state.name = "State";
    state.type = "boolean";
    state.typeNamespace = dvr::xmlns::schema;
    description->data.simpleItemDescriptions.push_back(state);
    return description;
}

// WSElement is a virtual base, so the constructor of the complete object has to initialise it
// instead of leaving that to WSTopicSetTopic. The leading :: selects the free function name.
ONVIFTopicSetTopic::ONVIFTopicSetTopic(ONVIFRootTopic root, WSEnvelope const* owner)
    : WSElement(owner), WSTopicSetTopic(::name(root), true, nullptr, owner)
{
    ownNameSpace = onvifRootTopicNamespace();
}

ONVIFTopicSetTopic::ONVIFTopicSetTopic(ONVIFEvent::Event event, WSTopicSetTopic* parentTopic)
    : WSElement(parentTopic != nullptr ? parentTopic->envelope : nullptr),
      WSTopicSetTopic(ONVIFEvent::topicName(event), false, parentTopic, nullptr),
      m_description(ONVIFEvent::messageDescription(event, parentTopic != nullptr ? parentTopic->envelope : nullptr))
{
}

ONVIFTopicSetTopic::ONVIFTopicSetTopic(dvr::UString const& stepName, WSTopicSetTopic* parentTopic)
    : WSElement(parentTopic != nullptr ? parentTopic->envelope : nullptr),
      WSTopicSetTopic(stepName, true, parentTopic, nullptr)
{
}

ONVIFTopicSetTopic::~ONVIFTopicSetTopic() = default;

void ONVIFTopicSetTopic::setMessageDescription(ONVIFMessageDescription* messageDescription)
{
    // Takes ownership and deletes the previous description, so the pointer must come from new and
    // must not be the one already held. The flag is then derived from the result: null turns the
    // node into a mere path step.
    m_description.reset(messageDescription);
    pathOnly = m_description == nullptr;
}

void ONVIFTopicSetTopic::onTopicAdded(_xmlNode* element) const
{
    if (m_description == nullptr)
        return;
    m_description->addXml(XMLElement::addChild(element, "MessageDescription", dvr::onvifns::schema, dvr::UString()));
}

std::unique_ptr<ONVIFTopicSetTopic> motionAlarmTopicTree(WSEnvelope const* owner)
{
    auto root = std::make_unique<ONVIFTopicSetTopic>(VideoSourceRootTopic, owner);
    // Passing the root to the constructor does not attach the leaf; add does. The leaf takes its
    // envelope from the root, so owner is given only once.
    root->add(new ONVIFTopicSetTopic(ONVIFEvent::MotionAlarm, root.get()));
    return root;
}
