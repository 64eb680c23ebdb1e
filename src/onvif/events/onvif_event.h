// The recorder's event kinds, the ONVIF root topics, and the ONVIF node of a topic set tree that
// carries the message description of its event.
#pragma once

#include "onvif/notification/ws_topic_set_topic.h"

#include <cstdint>
#include <memory>
#include <vector>

class ONVIFMessageDescription;

// The root topics of the ONVIF topic namespace; 0 is none.
enum ONVIFRootTopic : std::int32_t {
    NoRootTopic = 0,
    DeviceRootTopic = 1,
    VideoSourceRootTopic = 2,
    VideoEncoderRootTopic = 3,
    VideoAnalyticsRootTopic = 4,
    RuleEngineRootTopic = 5,
    PTZControllerRootTopic = 6,
    AudioSourceRootTopic = 7,
    AudioEncoderRootTopic = 8,
    UserAlarmRootTopic = 9,
    MediaControlRootTopic = 10,
    RecordingConfigRootTopic = 11,
    RecordingHistoryRootTopic = 12,
    VideoOutputRootTopic = 13,
    AudioOutputRootTopic = 14,
    VideoDecoderRootTopic = 15,
    AudioDecoderRootTopic = 16,
    ReceiverRootTopic = 17,
    MonitoringRootTopic = 18,
};

// The element name of a root topic; "" for none and for values outside the table.
dvr::UString name(ONVIFRootTopic topic);
// "http://www.onvif.org/ver10/topics".
dvr::UString onvifRootTopicNamespace();

// The event kinds: only the camera motion alarm, published as VideoSource/MotionAlarm with the
// camera as its Source item and the motion state as its Data item. Static operations only; any thread.
class ONVIFEvent {
public:
    enum Event : std::int32_t { MotionAlarm = 0 };

    // Values other than MotionAlarm stand for no kind: root 0, "", not imaging, no description.
    static ONVIFRootTopic rootTopic(Event event);
    static dvr::UString topicName(Event event);
    static bool isImagingEvent(Event event);
    // The ONVIF services an event comes from: none for every kind.
    static std::vector<dvr::UString> sourceServices(Event event);
    // A new description the caller owns: IsProperty, Source "Source" a tt:ReferenceToken and Data
    // "State" an xs:boolean; null for no kind.
    static std::unique_ptr<ONVIFMessageDescription> messageDescription(Event event, WSEnvelope const* owner);
};

// A node of the ONVIF topic namespace. Owns its description, written first inside its element.
// One thread at a time, like its tree.
class ONVIFTopicSetTopic : public WSTopicSetTopic {
public:
    // A root path step named after the root topic, in the ONVIF topic namespace.
    ONVIFTopicSetTopic(ONVIFRootTopic root, WSEnvelope const* owner);
    // The topic of an event beneath parent (not appended to it), with the event's description built
    // for the parent's envelope; a topic even when the kind has no description.
    ONVIFTopicSetTopic(ONVIFEvent::Event event, WSTopicSetTopic* parentTopic);
    // A path step beneath parent.
    ONVIFTopicSetTopic(dvr::UString const& stepName, WSTopicSetTopic* parentTopic);
    ~ONVIFTopicSetTopic() override;

    // Replaces the description (null allowed); the node is a topic exactly while it has one.
    void setMessageDescription(ONVIFMessageDescription* messageDescription);
    ONVIFMessageDescription const* description() const { return m_description.get(); }

protected:
    void onTopicAdded(_xmlNode* element) const override;

private:
    std::unique_ptr<ONVIFMessageDescription> m_description;
};

// The recorder's topic tree: VideoSource with MotionAlarm beneath it, built for an envelope (may be
// null). The caller owns the root; the leaf is its one child.
std::unique_ptr<ONVIFTopicSetTopic> motionAlarmTopicTree(WSEnvelope const* owner);
