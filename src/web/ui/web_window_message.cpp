// The window messages' common part.
#include "web/ui/web_window_message.h"

#include <json/json.h>

// Fills in what the window messages share; onJson writes the window id, then calls the kind's
// addJson.
dvr::UString WebWindowMessage::typeName() const
{
    return dvr::US("window");
}

void WebWindowMessage::onJson(Json::Value& message) const
{
    message["window"] = m_window.getUTF8();
    addJson(message);
}
