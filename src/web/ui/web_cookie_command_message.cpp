// The cookie command.
#include "web/ui/web_cookie_command_message.h"

#include <json/json.h>

// Carries one cookie instruction as a command name plus JSON fields: the constructor chosen fixes
// the command, and name() and addJson() both read it, so the name sent and the fields beside it
// agree.
WebCookieCommandMessage::WebCookieCommandMessage(dvr::UString const& name)
    : AbstractWebCommandMessage(nullptr), m_command(DeleteCookie), m_name(name)
{
}

WebCookieCommandMessage::WebCookieCommandMessage(dvr::UString const& name, dvr::UString const& value)
    : AbstractWebCommandMessage(nullptr), m_command(SetCookie), m_name(name), m_value(value)
{
}

dvr::UString WebCookieCommandMessage::name() const
{
    return toString(m_command);
}

void WebCookieCommandMessage::addJson(Json::Value& message) const
{
    message["cookiename"] = m_name.getUTF8();
    // The test is on the command, not on the text, so setting an empty value still writes an empty
    // "cookievalue".
    if (m_command == SetCookie)
        message["cookievalue"] = m_value.getUTF8();
}

dvr::UString WebCookieCommandMessage::toString(Command command)
{
    switch (command) {
    case DeleteCookie:
        return dvr::US("deletecookie");
    case SetCookie:
        return dvr::US("setcookie");
    }
    return {};
}
