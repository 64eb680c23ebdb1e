// Turning an ONVIF camera's pull-point notifications into input and detector changes.
#include "cameras/onvif_events.h"

#include "onvif/onvif_response.h"

#include <string>

using dvr::US;
using dvr::UString;

namespace onvif {

int getInputStatusBit(UString const& name)
{
    std::string const text = name.getUTF8();
    for (int i = 0; i < 8; ++i)
        if (text == std::to_string(i) + "00" || text == "input" + std::to_string(i + 1))
            return i;
    for (int i = 0; i < 32; ++i)
        if (text == "AlarmIn_" + std::to_string(i + 1) || text == "00" + std::to_string(i) + "00")
            return i;
    return -1;
}

unsigned messageCount(onvifResponse const& reply)
{
    unsigned const children = reply.getChildCount(US("Body/PullMessagesResponse"));
    return children < 3 ? 0 : children - 2;
}

NotificationEffect evaluateNotification(onvifResponse const& reply, unsigned inputCount)
{
    UString const message = US("Body/PullMessagesResponse/NotificationMessage");
    std::string const topic = reply.getStringValue(message + US("/Topic")).getUTF8();
    UString const source = message + US("/Message/Message/Source/SimpleItem");
    UString const data = message + US("/Message/Message/Data/SimpleItem");
    NotificationEffect effect;

    bool inputTopic = false;
    for (char const* marker : {"Device/Trigger/Relay", "Device:Trigger/DigitalInput", "Device/Trigger/DigitalInput",
                               "Device/tnsaxis:IO/Port"})
        inputTopic = inputTopic || topic.find(marker) != std::string::npos;
    UString const sourceName = reply.getAttribute(source, US("Name"));
    if (inputTopic &&
        (sourceName == US("RelayInputToken") || sourceName == US("port") || sourceName == US("InputToken"))) {
        UString const value = reply.getAttribute(data, US("Value"));
        int const input = inputCount < 2 ? 0 : getInputStatusBit(reply.getAttribute(source, US("Value")));
        if (input < 0 || input > 31)
            return effect;
        effect.kind = NotificationEffect::Kind::Input;
        effect.input = input;
        effect.active = value == US("1") || value == US("true");
        return effect;
    }

    UString const name = reply.getAttribute(data, US("Name"));
    bool const isTrue = reply.getAttribute(data, US("Value")) == US("true");
    struct Detector {
        char const* topic;
        char const* item;
        NotificationEffect::Kind kind;
    };
    Detector const detectors[] = {
        {"tns1:RuleEngine/CellMotionDetector/Motion", "IsMotion", NotificationEffect::Kind::CellMotion},
        {"tns1:RuleEngine/FieldDetector/ObjectsInside", "IsInside", NotificationEffect::Kind::Field},
        {"tns1:RuleEngine/LineDetector/Crossed", nullptr, NotificationEffect::Kind::LineCrossed},
        {"tns1:RuleEngine/TamperDetector/Tamper", "IsTamper", NotificationEffect::Kind::Tamper},
    };
    for (Detector const& detector : detectors) {
        if (topic != detector.topic)
            continue;
        if (detector.item == nullptr) {
            effect.kind = detector.kind;
            effect.active = true;
        } else if (name == UString::fromASCII(detector.item)) {
            effect.kind = detector.kind;
            effect.active = isTrue;
        }
        break;
    }
    return effect;
}

} // namespace onvif
