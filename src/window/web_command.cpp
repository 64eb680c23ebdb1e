// The page commands' texts.
#include "window/web_command.h"

#include <array>

dvr::UString WebCommandMessage::toString(Command command)
{
    static std::array<char const*, 17> const texts = {
        "openlink", "saveas",    "refresh",  "redirect",   "back",       "clear",
        "update",   "settitle",  "showsetting", "hidesetting", "openframe", "openpage",
        "opendialog", "listennotifications", "systemmenu", "logout", "onconnectionclose"};
    if (command < 0 || static_cast<std::size_t>(command) >= texts.size())
        return {};
    return dvr::UString::fromASCII(texts[static_cast<std::size_t>(command)]);
}
