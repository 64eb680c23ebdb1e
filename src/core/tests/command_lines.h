// Helpers for the tests of the core's verbs: console commands from words, and texts as UTF-8.
#pragma once

#include "text/ustring.h"
#include "tools/command.h"

#include <string>
#include <vector>

namespace command_lines {

// The command whose verb is the first word and whose parameters are the others.
inline dvrCommand line(std::vector<std::string> const& words)
{
    dvrCommand command(dvr::UString::fromUTF8(words.front()));
    for (std::size_t i = 1; i < words.size(); ++i)
        command << dvr::UString::fromUTF8(words[i]);
    return command;
}

inline std::string str(dvr::UString const& text)
{
    return text.getUTF8();
}

} // namespace command_lines
