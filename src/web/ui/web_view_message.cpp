// The view message.
#include "web/ui/web_view_message.h"

#include <json/json.h>

#include <string>

// Builds the browser message that carries a view's time and playback state: typeName() gives the
// message's type, and onJson() fills its body, taking the word for the state from the static
// toString().
WebViewMessage::WebViewMessage(dvrTime const& time, PlaybackState state)
    : WebMessage(nullptr), m_time(time), m_state(state)
{
}

dvr::UString WebViewMessage::typeName() const
{
    return dvr::US("view");
}

void WebViewMessage::onJson(Json::Value& message) const
{
    // Sent as a JSON string of decimal digits, not as a number.
    message["time"] = std::to_string(m_time.secs());
    message["state"] = toString(m_state).getUTF8();
}

dvr::UString WebViewMessage::toString(PlaybackState state)
{
    switch (state) {
    case Live:
        return dvr::US("live");
    case Playing:
        return dvr::US("playing");
    case Paused:
        return dvr::US("paused");
    case Seeking:
        return dvr::US("seeking");
    }
    return {};
}
