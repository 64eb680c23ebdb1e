// WebWindowElementStateMessage: the display state (none, highlight, error, success) of one element.
#pragma once

#include "web/ui/web_window_message.h"
#include "window/window_element.h"

// Message object: "window", "command" "setelementstate", "element" (also when empty) and "state" the
// state's text ("" for none). A plain value.
class WebWindowElementStateMessage : public WebWindowMessage {
public:
    WebWindowElementStateMessage(dvr::UString const& window, dvr::UString const& element, WindowElement::State state);

    void addJson(Json::Value& message) const override;

private:
    dvr::UString m_element;
    WindowElement::State m_state;
};
