// The message envelope and its compact JSON text.
#include "window/web_message.h"

#include <json/json.h>

WebMessage::WebMessage(WebPage const* page) : m_page(page) {}

WebMessage::~WebMessage() = default;

bool WebMessage::hasBinaryData() const
{
    return false;
}

dvrDynamicBuffer<unsigned char> WebMessage::binaryData() const
{
    return dvrDynamicBuffer<unsigned char>(1024);
}

Json::Value WebMessage::toJson() const
{
    Json::Value envelope(Json::objectValue);
    envelope["type"] = typeName().getUTF8();
    Json::Value message;
    onJson(message);
    envelope["message"] = message;
    return envelope;
}

dvr::UString WebMessage::toString() const
{
    return toString(toJson());
}

dvr::UString WebMessage::toString(Json::Value const& value)
{
    // The writer's defaults are the wire form the page scripts and their tests expect.
    Json::FastWriter writer;
    return dvr::UString::fromUTF8(writer.write(value));
}
