// Cutting pieces out of texts: the tail from a "%", the part between two markers, a value of a
// key-value file, a translated text without its context prefix, and three splitters.
//
// Free functions without state; any thread may call them. The locale conversions named below follow the
// process locale at the time of the call.
#pragma once

#include <string>
#include <vector>

class wxArrayString;
class wxString;

namespace dvr {

class UString;

// The text from its first "%" to its end, the "%" included; empty when the text has no "%".
wxString fromFirstPercent(wxString const& text);

// The bytes between the first start marker and the first end marker behind the whole start marker; not
// trimmed. Empty when either marker is absent or the end marker follows the start marker at once. An
// empty start marker matches at the start; an empty end marker gives the empty result.
std::string pickReplyBetween(std::string const& reply, std::string const& startMarker, std::string const& endMarker);

// The value of the first line of a small text file whose key (the bytes before its first ":", the whole
// line without one) equals key byte for byte: the bytes after that ":" with leading white space removed,
// read as 8-bit locale text. Lines end at line feeds; carriage returns are dropped wherever they stand.
// Empty when the file is missing or unreadable or no line matches; reading stops at the first match.
UString readKeyValue(UString const& path, std::string const& key);

// A translated text without its context prefix: the part after the first ":" with its leading white
// space removed ("key: Backspace" gives "Backspace"). A text without ":" or ending at its first ":" is
// returned unchanged; one whose part after the first ":" is only white space gives the empty text.
wxString removeTranslationContext(wxString const& text);
// The same rule through the text's wxString view.
UString removeTranslationContextU(UString const& text);
// The same rule on 8-bit text in the locale's encoding; text the locale cannot convert gives the empty
// string.
std::string removeTranslationContextS(std::string const& text);

// The pieces of text cut at the separator character, by the framework's tokenizer. A separator that is
// not white space gives empty pieces between adjacent separators and in front of a leading one, but none
// for separators at the end ("a,,b,," gives "a", "", "b"; "," gives one empty piece). A white-space
// separator makes runs count as one and never gives an empty piece. The empty text gives no piece. A
// byte from 0x80 up is widened through the locale's 8-bit encoding; one the locale cannot widen cuts
// nowhere, so the text is one piece.
wxArrayString split(wxString const& text, char separator);

// Appends to output the pieces of text cut at every occurrence of separator, left to right without
// overlap, empty pieces included wherever they fall; the output is not cleared first. A text without
// the separator, the empty text included, is one piece. An empty separator cuts nowhere: the whole text
// is one piece. Returns output.begin() after the appending.
std::vector<std::string>::iterator split(std::vector<std::string>& output, std::string const& text,
                                         std::string const& separator);

// The pieces of text cut at every separator byte, as the splitter above: the empty text gives one empty
// piece and trailing separators give trailing empty pieces.
std::vector<std::string> splitStdString(std::string const& text, char separator);

} // namespace dvr
