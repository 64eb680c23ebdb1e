// WebWindowCommandMessage: a command on an open window (close, hide, show, busy) or on one of its
// elements (busy, hidden, enabled).
#pragma once

#include "web/ui/web_window_message.h"

#include <cstdint>

// Message object: "window", "command" the type's text, "element" only when not empty. A plain value.
class WebWindowCommandMessage : public WebWindowMessage {
public:
    // 0 to 4 act on the window, 5 to 10 on one element.
    enum Type : std::int32_t {
        Close = 0,
        Hide = 1,
        Show = 2,
        SetBusy = 3,
        SetUnbusy = 4,
        SetElementBusy = 5,
        SetElementUnbusy = 6,
        HideElement = 7,
        ShowElement = 8,
        EnableElement = 9,
        DisableElement = 10,
    };

    WebWindowCommandMessage(dvr::UString const& window, Type type, dvr::UString const& element);

    void addJson(Json::Value& message) const override;

    using WebMessage::toString;
    // "close" to "disableelement"; the empty text for any other value.
    static dvr::UString toString(Type type);

private:
    Type m_type;
    dvr::UString m_element;
};
