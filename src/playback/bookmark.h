// dvrBookmark: one marked moment of the recordings with its free text, and the file that keeps it.
#pragma once

#include "text/ustring.h"
#include "tools/time.h"

// A plain value: a time (32-bit seconds since 1970-01-01 UTC and a 16-bit milliseconds part) and a
// description, which may be empty and may hold line feeds. Its file lives in a bookmark folder under
// the name getString() + ".kbookmark" (bookmark_file.h); the name is rebuilt from the time at every
// file step, so a bookmark never remembers the name it was loaded from.
class dvrBookmark {
public:
    // The current time, no description.
    dvrBookmark();
    dvrBookmark(dvrTime const& time, dvr::UString const& description);
    // Seconds, ":", milliseconds, each read as strtol reads base 10 (leading blanks and a sign allowed,
    // reading stops at the first non-digit, no digits give 0) and kept as they are, the seconds in 32
    // bits and the milliseconds in 16 bits. A text without ":" gives 0 s 0 ms. The description is
    // always empty.
    explicit dvrBookmark(dvr::UString const& text);

    dvrTime getTime() const { return m_time; }
    void setDescription(dvr::UString const& description) { m_description = description; }
    dvr::UString getDescription() const { return m_description; }
    // The text form: the seconds, "_", the milliseconds, in plain decimal ("1402485798_123").
    dvr::UString getString() const;

    // Writes the description and a line feed, in UTF-8, into the bookmark's file in folder, through a
    // temporary file renamed over it. False, with a warning logged, when the file could not be written;
    // the folder then holds the former file (or none).
    bool saveFile(dvr::UString const& folder) const;
    // Deletes the bookmark's file in folder; a missing file is no failure and is not reported.
    void removeFile(dvr::UString const& folder) const;

private:
    dvrTime m_time;
    dvr::UString m_description;
};
