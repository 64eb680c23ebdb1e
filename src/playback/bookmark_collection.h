// dvrBookmarkCollection: the bookmarks of the recorder, one file each in a folder, and the
// process-wide collection g_bookmarks.
#pragma once

#include "text/ustring.h"
#include "tools/time.h"

#include <mutex>

// The bookmarks kept in one folder. Each bookmark is one file named "bookmark-" + the time in ms since
// 1970 + ".txt" (with "-2", "-3", ... before ".txt" when a bookmark of that time exists already); its
// content is the bookmark's text in UTF-8.
//
// FIXME: the playback subsystem completes the collection (listing, removal, the timeline's view);
// until then it only stores new bookmarks.
//
// Owned by the start-up (g_bookmarks) or by the test that made it. Any thread may add bookmarks; a
// lock keeps two additions from choosing the same file name.
class dvrBookmarkCollection {
public:
    // The folder is created on the first addition when it does not exist.
    explicit dvrBookmarkCollection(dvr::UString folder);
    dvrBookmarkCollection(dvrBookmarkCollection const&) = delete;
    dvrBookmarkCollection& operator=(dvrBookmarkCollection const&) = delete;

    // Stores a new bookmark at time with text. False, with the failure logged, when the folder cannot
    // be created or the file cannot be written completely (a partly written file is removed).
    bool addBookmark(dvrTime const& time, dvr::UString const& text);

    dvr::UString const& getFolder() const { return m_folder; }

private:
    dvr::UString const m_folder;
    std::mutex m_lock; // serialises additions
};

// The process-wide collection: created late in the start-up, deleted early in the shut-down; null
// outside that time.
extern dvrBookmarkCollection* g_bookmarks;
