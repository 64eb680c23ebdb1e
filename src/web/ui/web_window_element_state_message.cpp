// The element state message.
#include "web/ui/web_window_element_state_message.h"

#include <json/json.h>

// Keeps an element's id and state and writes both under one fixed command; addJson turns the state
// into its text only when the message is written.
WebWindowElementStateMessage::WebWindowElementStateMessage(dvr::UString const& window, dvr::UString const& element,
                                                           WindowElement::State state)
    : WebWindowMessage(window), m_element(element), m_state(state)
{
}

void WebWindowElementStateMessage::addJson(Json::Value& message) const
{
    message["command"] = "setelementstate";
    message["element"] = m_element.getUTF8();
    message["state"] = WindowElement::toString(m_state).getUTF8();
}
