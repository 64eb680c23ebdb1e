// The page command message and its commands' texts.
#include "window/web_command.h"

#include <json/json.h>

#include <array>

WebCommandMessage::WebCommandMessage(Command command, dvr::UString const& param, dvr::UString const& param2)
    : AbstractWebCommandMessage(nullptr), m_command(command), m_param(param), m_param2(param2)
{
}

dvr::UString WebCommandMessage::name() const
{
    return toString(m_command);
}

void WebCommandMessage::addJson(Json::Value& message) const
{
    // The first member access turns the JSON null that comes in into an object.
    message["param"] = m_param.getUTF8();
    // The HTML of a page, a dialog or the system menu comes alone.
    if (m_command != OpenPage && m_command != OpenDialog && m_command != SystemMenu)
        message["param2"] = m_param2.getUTF8();
}

dvr::UString WebCommandMessage::toString(Command command)
{
    // The position is the command's value, so 12 gives "opendialog". A new command needs its text
    // at the matching place and a larger array size.
    static std::array<char const*, 17> const texts = {
        "openlink", "saveas",    "refresh",  "redirect",   "back",       "clear",
        "update",   "settitle",  "showsetting", "hidesetting", "openframe", "openpage",
        "opendialog", "listennotifications", "systemmenu", "logout", "onconnectionclose"};
    // The sign is tested before the cast, which would turn -1 into a huge index. Both -1 and 17
    // give the empty text.
    if (command < 0 || static_cast<std::size_t>(command) >= texts.size())
        return {};
    return dvr::UString::fromASCII(texts[static_cast<std::size_t>(command)]);
}
