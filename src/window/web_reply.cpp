// The reply factory.
#include "window/web_reply.h"

#include "window/web_window_reply.h"

#include <json/json.h>

WebReply::~WebReply() = default;

WebReply* WebReply::webReply(Json::Value const& message)
{
    // Comes first because JsonCpp permits a lookup by member name only on an object or null.
    if (!message.isObject())
        return nullptr;
    Json::Value const& type = message["messagetype"];
    // asString below cannot convert arrays and objects.
    if (type.isArray() || type.isObject())
        return nullptr;
    if (type.asString() != "window")
        return nullptr;
    return WebWindowReply::create(message);
}
