// Conversions of user-facing text: line ends, line breaks, mnemonic markers and quotation marks.
//
// Each returns a new text and keeps no state; any thread may call them. The quotation marks are read
// from the process-wide translations at every call.
#pragma once

#include <string>

class wxString;

namespace dvr {
class UString;
}

namespace st {

// Every lone line feed becomes a carriage return plus line feed; an existing pair stays as it is, and so
// does a carriage return alone ("\n\r" becomes "\r\n\r", "\r\r\n" stays "\r\r\n").
dvr::UString unix2dos(dvr::UString const& text);

// Every carriage return plus line feed becomes a line feed; any other carriage return stays.
dvr::UString dos2unix(dvr::UString const& text);

// Removes the mnemonic markers of a label: a doubled "&&" becomes one literal "&" and every other "&" is
// dropped ("F&ish&&Chips" gives "Fish&Chips", "&&&" gives "&").
dvr::UString stripAmpersand(dvr::UString const& text);

} // namespace st

namespace dvr {

// The text without any carriage return or line feed, so that it stays on one line.
UString stripNewlines(UString const& text);

// Whether the text holds a carriage return or a line feed (and so would not stay one line).
bool hasNewline(UString const& text);

// The text between the translated opening mark (the key "`") and closing mark (the key "'"); without a
// translation the keys themselves are the marks.
wxString quotewx(wxString const& text);
// As quotewx, through the text's wxString view.
UString quote(UString const& text);
// As quotewx, for 8-bit text in the C library locale's encoding.
UString quote(std::string const& text);

} // namespace dvr
