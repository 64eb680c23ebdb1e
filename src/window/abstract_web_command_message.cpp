// The command messages' common part.
#include "window/abstract_web_command_message.h"

#include <json/json.h>

dvr::UString AbstractWebCommandMessage::typeName() const
{
    return dvr::US("command");
}

void AbstractWebCommandMessage::onJson(Json::Value& message) const
{
    message["command"] = name().getUTF8();
    addJson(message);
}
