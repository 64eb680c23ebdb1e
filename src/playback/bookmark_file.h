// The bookmark file format: the names of bookmark files and the reading of their text, for files that
// anyone with access to the folder may have changed.
#pragma once

#include "text/ustring.h"
#include "tools/time.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace dvr::bookmark_file {

// The end of every bookmark file name.
inline constexpr std::string_view sc_extension = ".kbookmark";
// A larger file is refused unread: a description is a line or a few, and a hostile folder must not
// make the recorder read gigabytes at start-up.
inline constexpr std::size_t sc_maxFileBytes = 64 * 1024;
// At most this many bookmark files are read from one folder; the rest are left on disk unread.
inline constexpr std::size_t sc_maxFiles = 100000;

// The number at the start of text as strtol reads base 10: leading blanks and a sign allowed, reading
// stops at the first non-digit (or NUL), no digits give 0, a number past the range of long gives its
// nearest end.
long readNumber(std::string const& text);

// True for the names the folder reader takes: ending in ".kbookmark" (case-sensitive) and not starting
// with ".".
bool isBookmarkFileName(std::string_view name);

// The time a file name stands for: the seconds are the name before its first "_" (the whole name when
// there is none), the milliseconds the text after that "_" up to the next "." (0 without a "_"), each
// read as strtol reads base 10 and kept in 32 and 16 bits. Any name gives a time: one that does not
// begin with a number gives 0 s.
dvrTime timeFromName(std::string_view name);

// The file name of a bookmark's text form (dvrBookmark::getString).
std::string nameOf(dvr::UString const& textForm);

// The description a file's bytes hold: every line, joined with single line feeds, without a line feed
// after the last one (LF, CR LF and CR each end a line). A byte-order mark selects UTF-8, UTF-16 or
// UTF-32 (either byte order); without one the bytes are UTF-8 when they are valid UTF-8 and ISO-8859-1
// otherwise. Nothing for bytes a byte-order mark promises but does not keep: a UTF-16 or UTF-32 body
// cut in the middle of a unit, an unpaired surrogate, or a code point the text type does not hold.
std::optional<dvr::UString> decodeText(std::string_view bytes);

// The bytes saveFile writes for a description: its UTF-8 form and a line feed.
std::string encodeText(dvr::UString const& description);

} // namespace dvr::bookmark_file
