// Escaping of parameter words.
#include "network/parameter_escaping.h"

// Turns a text into one word without spaces and such a word back into the text, character by
// character into a new string, with no state shared between the two.
wxString parameterToString(wxString const& text)
{
    wxString word;
    word.reserve(text.length() + 8);
    for (wxUniChar const c : text) {
        if (c == '\\')
            word += "\\\\";
        else if (c == '\r')
            continue;
        else if (c == ' ')
            word += "\\ ";
        else if (c == '\n')
            word += "\\n";
        else
            word += c;
    }
    if (word.empty())
        return "\\0";
    return word;
}

wxString stringToParameter(wxString const& text)
{
    // Tested before the scan: a text of a backslash and a 0 arrives with its backslash doubled, so
    // this exact word can stand for nothing but the empty text.
    if (text == "\\0")
        return wxString();
    wxString plain;
    plain.reserve(text.length());
    for (auto it = text.begin(); it != text.end(); ++it) {
        auto const next = it + 1;
        if (*it != '\\' || next == text.end()) {
            plain += *it;
            continue;
        }
        wxUniChar const escaped = *next;
        if (escaped == '\\' || escaped == ' ') {
            plain += escaped;
            ++it;
        } else if (escaped == 'n') {
            plain += '\n';
            ++it;
        } else {
            plain += *it;
        }
    }
    return plain;
}
