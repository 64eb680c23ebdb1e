// The notice message.
#include "web/ui/web_notification_message.h"

#include <json/json.h>

#include <string>

// Stores a notice and writes it as JSON with its type as decimal text, so a Negative notice
// carries the string "-1" and not a number.
WebNotificationMessage::WebNotificationMessage(dvr::UString const& text, NoticeType type)
    : WebMessage(nullptr), m_text(text), m_type(type)
{
}

dvr::UString WebNotificationMessage::typeName() const
{
    return dvr::US("notification");
}

void WebNotificationMessage::onJson(Json::Value& message) const
{
    message["text"] = m_text.getUTF8();
    message["type"] = std::to_string(m_type);
}
