// WebCookieCommandMessage: the page command that sets or deletes one cookie in the browser.
#pragma once

#include "window/abstract_web_command_message.h"

#include <cstdint>

// Wire form: {"message":{"command":"setcookie","cookiename":…,"cookievalue":…},"type":"command"};
// "deletecookie" carries no "cookievalue". The browser script decides the cookie's lifetime and
// attributes. A plain value; any thread.
class WebCookieCommandMessage : public AbstractWebCommandMessage {
public:
    enum Command : std::int32_t { DeleteCookie = 0, SetCookie = 1 };

    // Deletes the cookie.
    explicit WebCookieCommandMessage(dvr::UString const& name);
    // Sets the cookie to the value.
    WebCookieCommandMessage(dvr::UString const& name, dvr::UString const& value);

    dvr::UString name() const override;
    void addJson(Json::Value& message) const override;

    using WebMessage::toString;
    // "deletecookie", "setcookie"; the empty text for any other value.
    static dvr::UString toString(Command command);

private:
    Command m_command;
    dvr::UString m_name;
    dvr::UString m_value;
};
