// The escaping that makes any text one space-free parameter word, and its undoing: the form in which
// a recorder's name travels in the LAN search answer.
#pragma once

#include <wx/string.h>

// The text as one word: each backslash doubled, carriage returns dropped, each space written as a
// backslash and a space, each line feed as a backslash and the letter n; a result that would be
// empty is a backslash and the digit 0. Any thread.
wxString parameterToString(wxString const& text);

// Undoes parameterToString: backslash-backslash gives one backslash, backslash-space a space,
// backslash and n a line feed, and the whole word backslash and digit 0 the empty text. The word is
// read once from left to right, so every text survives the round trip (also texts that hold a
// backslash before an n or a 0). A backslash before any other character, and a lone backslash at
// the end, stay as they are. Any thread.
wxString stringToParameter(wxString const& text);
