// The window command message.
#include "web/ui/web_window_command_message.h"

#include <json/json.h>

#include <array>

// Writes a window or element command as JSON: addJson looks up the type's text in a fixed table
// and adds the element's id when there is one.
WebWindowCommandMessage::WebWindowCommandMessage(dvr::UString const& window, Type type, dvr::UString const& element)
    : WebWindowMessage(window), m_type(type), m_element(element)
{
}

void WebWindowCommandMessage::addJson(Json::Value& message) const
{
    message["command"] = toString(m_type).getUTF8();
    if (!m_element.empty())
        message["element"] = m_element.getUTF8();
}

dvr::UString WebWindowCommandMessage::toString(Type type)
{
    // The index is the Type value, so 7 gives "hideelement"; the texts and the enum must keep the
    // same order.
    static std::array<char const*, 11> const texts = {
        "close",          "hide",        "show",        "setbusy",       "setunbusy",     "setelementbusy",
        "setelementunbusy", "hideelement", "showelement", "enableelement", "disableelement"};
    if (type < 0 || static_cast<std::size_t>(type) >= texts.size())
        return {};
    return dvr::UString::fromASCII(texts[static_cast<std::size_t>(type)]);
}
