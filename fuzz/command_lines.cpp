// Fuzzes the console language's line splitting: a text of lines as the console cuts it, each line
// split into its verb and parameters. Joining the words with single spaces must give back the line
// (up to where the splitter stops), and splitting that again must give the same command.
#include "core/command_parser.h"
#include "core/console.h"
#include "fuzz_check.h"
#include "fuzz_init.h"
#include "text/ustring.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

std::string joined(dvrCommand const& command)
{
    std::string text = command.command.getUTF8();
    for (std::uint32_t i = 0; i < command.params; ++i)
        text += ' ' + command.param[i].getUTF8();
    return text;
}

bool sameCommand(dvrCommand const& a, dvrCommand const& b)
{
    if (a.command != b.command || a.params != b.params)
        return false;
    for (std::uint32_t i = 0; i < dvrCommand::maxParams; ++i)
        if (a.param[i] != b.param[i])
            return false;
    return true;
}

void fuzzLine(dvr::UString const& line)
{
    dvrCommand const command = parseCommand(line);
    FUZZ_CHECK(command.params < dvrCommand::maxParams);
    for (std::uint32_t i = command.params; i < dvrCommand::maxParams; ++i)
        FUZZ_CHECK(command.param[i].empty());

    // A zero byte separates words like a space.
    std::string separated = line.getUTF8();
    std::replace(separated.begin(), separated.end(), '\0', ' ');
    std::string const text = joined(command);
    // Each word is a text of its own, which drops a leading byte-order mark.
    if (separated.find("\xEF\xBB\xBF") == std::string::npos) {
        FUZZ_CHECK(separated.compare(0, text.size(), text) == 0);
        if (text.size() < separated.size())
            FUZZ_CHECK(command.params == dvrCommand::maxParams - 1 && separated[text.size()] == ' ');
    }

    // A zero byte also ends the value of "set", where a space would not, and a word that keeps a
    // byte-order mark loses it when split again: only a line without either splits the same way.
    if (line.getUTF8().find('\0') == std::string::npos && line.getUTF8().find("\xEF\xBB\xBF") == std::string::npos)
        FUZZ_CHECK(sameCommand(parseCommand(dvr::UString::fromUTF8(text)), command));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::string const bytes(reinterpret_cast<char const*>(data), size);
    dvr::UString const text = dvr::UString::fromUTF8(bytes);

    // Without a core the console runs nothing: this is the cutting into lines alone.
    static dvrConsole console;
    FUZZ_CHECK(console.parseMultiLine(text));

    // The lines the console would run: cut at line feeds, a carriage return after one skipped.
    std::string const& valid = text.getUTF8();
    std::size_t pos = 0;
    while (pos <= valid.size()) {
        std::size_t end = valid.find('\n', pos);
        if (end == std::string::npos)
            end = valid.size();
        fuzzLine(dvr::UString::fromUTF8(valid.substr(pos, end - pos)));
        pos = end + 1;
    }
    // Bytes that are not UTF-8 reach the splitter as the empty text; any bytes reach it whole
    // through the signal handler's command slots, which take only UTF-8 as well.
    fuzzLine(text);
    return 0;
}
