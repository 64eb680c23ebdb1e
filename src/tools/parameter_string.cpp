// The simple parameter string.
#include "tools/parameter_string.h"

#include "tools/parameter_text.h"

#include <boost/optional.hpp>

namespace dvr {

// Turns a map of texts into one line of percent-encoded "key=value" entries and reads such a line
// back. The reader walks the text with one position, cuts out each key and value at "=" or white
// space, and leaves the check of their bytes to decode.
std::string createParameterString(std::map<UString, UString> const& params)
{
    std::string out;
    bool first = true;
    for (auto const& [key, value] : params) {
        if (!first)
            out += ' ';
        first = false;
        out += key.getURL();
        out += '=';
        out += value.getURL();
    }
    return out;
}

bool parseParameterString(std::string const& text, std::map<UString, UString>& params)
{
    std::size_t const end = text.size();
    std::size_t pos = 0;
    for (;;) {
        while (pos < end && parameter_text::isSpace(text[pos]))
            ++pos;
        if (pos == end)
            return true;

        std::size_t keyEnd = pos;
        while (keyEnd < end && text[keyEnd] != '=' && !parameter_text::isSpace(text[keyEnd]))
            ++keyEnd;
        boost::optional<UString> key = parameter_text::decode(text, pos, keyEnd - pos);
        if (!key)
            return false;
        // Looked up before the value is read, so a key without "=" also gets its entry.
        UString& value = params[*key];
        pos = keyEnd;

        if (pos < end && text[pos] == '=') {
            std::size_t valueEnd = pos + 1;
            // Only white space ends a value: "a=b=c" hands "b=c" to decode, which refuses the raw
            // "=".
            while (valueEnd < end && !parameter_text::isSpace(text[valueEnd]))
                ++valueEnd;
            boost::optional<UString> decoded = parameter_text::decode(text, pos + 1, valueEnd - pos - 1);
            if (!decoded)
                return false;
            value = std::move(*decoded);
            pos = valueEnd;
        }
    }
}

} // namespace dvr
