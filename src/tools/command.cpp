// dvrCommand: appending parameters and the tests of the setting command.
#include "tools/command.h"

#include <wx/debug.h>

#include <string>

dvrCommand::dvrCommand(dvr::UString const& word) : command(word) {}

dvrCommand& dvrCommand::operator<<(dvr::UString const& value)
{
    if (params < maxParams)
        ++params;
    else
        wxFAIL_MSG("Command has too many parameters");
    param[params - 1] = value;
    return *this;
}

dvrCommand& dvrCommand::operator<<(int value)
{
    return *this << dvr::UString::fromUTF8(std::to_string(value));
}

bool dvrCommand::isIdent(dvr::UString const& ident) const
{
    return param[2] == ident;
}

bool dvrCommand::isType(dvr::UString const& type) const
{
    return param[3] == type;
}
