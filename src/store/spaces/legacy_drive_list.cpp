// Reading the legacy drive list.
#include "store/spaces/legacy_drive_list.h"

#include "text/file_reading.h"
#include "tools/path.h"

#include <wx/filefn.h>

#include <cctype>
#include <charconv>
#include <string>

// Lower-cases the drive list, cuts it into tokens and pairs each drive letter with the token
// behind it: "C 12 d x" gives (c, 12) and (d, 0).
std::vector<std::pair<char, int>> loadDrvSettings(dvr::UString const& path)
{
    dvr::UString const file =
        path.empty() ? dvr::UString::fromUTF8(getPath(dvrPath::ConfigFolder).getUTF8() + "/vorelt.drv") : path;
    std::vector<std::pair<char, int>> drives;
    if (!wxFileExists(file.getWX()))
        return drives;
    std::string const bytes = dvr::readFile(file, 0, -1);
    std::vector<std::string> tokens;
    std::string token;
    // The added blank ends the last token, since a token is stored only when a separator follows
    // it.
    for (char c : bytes + " ") {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (!token.empty())
                tokens.push_back(token);
            token.clear();
        } else {
            token += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    for (std::size_t t = 0; t + 1 < tokens.size(); ++t) {
        if (tokens[t].size() != 1 || tokens[t][0] < 'a' || tokens[t][0] > 'z')
            continue;
        std::string const& number = tokens[t + 1];
        int value = 0;
        // Leading digits are enough, so "12x" gives 12; without them value stays 0.
        std::from_chars(number.data(), number.data() + number.size(), value);
        drives.emplace_back(tokens[t][0], value);
        // The number token is used up: in "a b 5" the b gives (a, 0) and is not tried as a letter.
        ++t;
    }
    return drives;
}
