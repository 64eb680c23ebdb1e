// The menu messages.
#include "web/ui/web_menu_message.h"

#include <json/json.h>

// Holds one of three menu instructions and writes the JSON that belongs to it. The constructors
// fill different fields, and onJson() picks by m_command which of them to write; m_content serves
// both as HTML and as the text of a flag.
WebMenuMessage::WebMenuMessage(Command, dvr::UString const& menu, bool show)
    : WebMessage(nullptr), m_command(ShowApplyButton), m_menu(menu),
      m_content(dvr::UString::fromASCII(dvr::boolString(show)))
{
}

WebMenuMessage::WebMenuMessage(Command command, dvr::UString const& menu, dvr::UString const& content)
    : WebMessage(nullptr), m_command(command), m_menu(menu), m_content(content)
{
}

WebMenuMessage::WebMenuMessage(dvr::UString const& menu, std::set<dvr::UString> const& ids)
    : WebMessage(nullptr), m_command(Select), m_menu(menu), m_ids(ids)
{
}

dvr::UString WebMenuMessage::typeName() const
{
    return dvr::US("menu");
}

void WebMenuMessage::onJson(Json::Value& message) const
{
    message["menu"] = m_menu.getUTF8();
    if (m_command == Select) {
        message["command"] = "select";
        Json::Value ids(Json::arrayValue);
        // The set yields each id once and in order. With no ids an empty array is still written,
        // because the value was created as an array and not as null.
        for (dvr::UString const& id : m_ids)
            ids.append(id.getUTF8());
        message["ids"] = ids;
    } else if (m_command == Update) {
        message["command"] = "update";
        message["content"] = m_content.getUTF8();
    } else {
        message["command"] = "showapplybutton";
        // The flag travels as the text "true" or "false", not as a JSON boolean.
        message["show"] = m_content.getUTF8();
    }
}
