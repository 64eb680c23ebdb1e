// The console line splitter.
#include "core/command_parser.h"

#include "text/ustring.h"

#include <cstddef>
#include <string>

namespace {

// The verbs whose last parameter takes the rest of the line, and the number of words (the verb
// included) after which further spaces stop separating.
std::size_t wordsBeforeRestOfLine(dvr::UString const& verb)
{
    if (verb == dvr::UString("set"))
        return 5;
    if (verb == dvr::UString("addrulenode"))
        return 6;
    return 0;
}

} // namespace

dvrCommand parseCommand(dvr::UString const& line)
{
    constexpr std::size_t maxWords = 1 + 7;

    std::string const& bytes = line.getUTF8();
    dvrCommand command{dvr::UString()};
    std::size_t words = 0;
    std::size_t start = 0;
    std::size_t restAfter = 0;

    for (std::size_t pos = 0; pos <= bytes.size(); ++pos) {
        bool const endMark = pos == bytes.size() || bytes[pos] == '\0';
        if (!endMark && bytes[pos] != ' ')
            continue;
        if (!endMark && words > 0 && restAfter > 0 && words >= restAfter)
            continue;

        dvr::UString word = dvr::UString::fromUTF8(bytes.substr(start, pos - start));
        if (words == 0) {
            command.command = std::move(word);
            restAfter = wordsBeforeRestOfLine(command.command);
        } else {
            command.param[words - 1] = std::move(word);
        }
        ++words;
        start = pos + 1;
        if (words == maxWords)
            break;
    }

    command.params = static_cast<std::uint32_t>(words - 1);
    return command;
}
