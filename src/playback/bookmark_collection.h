// dvrBookmarkCollection: the bookmarks of the recorder, one file each in a folder, and the
// process-wide collection g_bookmarks.
#pragma once

#include "playback/bookmark.h"
#include "runtime/notifier.h"
#include "text/ustring.h"
#include "tools/time.h"

#include <map>
#include <mutex>
#include <cstddef>
#include <optional>
#include <string>

// The bookmarks kept in one folder, mirrored in memory in time order, at most one per millisecond.
// Each bookmark is the file "<seconds>_<milliseconds>.kbookmark" (bookmark_file.h); its time comes from
// the name alone. The constructor reads the folder; every change writes or deletes the file of the
// bookmark it touches before it notifies DVR_NOTIFY_ITEM_ADDED (23) or DVR_NOTIFY_ITEM_REMOVED (24),
// without data, on the calling thread. Destroying the collection leaves every file in place.
//
// Files in the folder are outside input: one that cannot be read, is not a plain file, is larger than
// bookmark_file::sc_maxFileBytes or does not decode is skipped with a warning, and after
// bookmark_file::sc_maxFiles files the rest of the folder is left unread. A file that cannot be written
// leaves its bookmark in memory only, with a warning. A name that is not the canonical form of its
// time loads under the time it reads as; changing that bookmark acts on the canonical name.
//
// No lock of its own: callers on more than one thread serialise their calls (the console verb does so
// through g_bookmarksMutex). The search results point into the collection and stay valid until that
// bookmark is removed, the collection cleared or destroyed.
class dvrBookmarkCollection : public dvrNotifier {
public:
    using Map = std::map<dvrTime, dvrBookmark>;

    // Reads folder (its trailing "/" dropped). An empty folder text gives a collection in memory only,
    // which touches no file.
    explicit dvrBookmarkCollection(dvr::UString const& folder);
    dvrBookmarkCollection(dvrBookmarkCollection const&) = delete;
    dvrBookmarkCollection& operator=(dvrBookmarkCollection const&) = delete;
    ~dvrBookmarkCollection() override;

    // Reads every bookmark file of the folder into the collection (a later file of the same time
    // replaces an earlier one) and notifies 23 when the folder listed at least one bookmark file. A
    // folder that cannot be opened adds nothing and notifies nothing.
    void load();

    std::optional<dvr::UString> getPath() const { return m_path; }
    Map const& getBookmarks() const { return m_bookmarks; }
    // Copies of the bookmarks with from <= time <= to.
    Map getBookmarks(dvrTime const& from, dvrTime const& to) const;

    // The bookmark at exactly t (the same millisecond), or null.
    dvrBookmark* find(dvrTime const& t);
    // The earliest bookmark later than t, or null.
    dvrBookmark* findNext(dvrTime const& t);
    // The latest bookmark earlier than t, or null.
    dvrBookmark* findPrevious(dvrTime const& t);
    // The bookmark nearest to t when it lies less than 5 s from t (one exactly 5 s away never
    // matches); of two at the same distance the earlier. Null when none is that near.
    dvrBookmark* findCloseMatch(dvrTime const& t);

    // Adds the bookmark at t, or replaces the one at exactly t, with description in which every "_"
    // became a space; writes its file and notifies 23.
    void addBookmark(dvrTime const& t, dvr::UString const& description);
    // Removes the bookmark at exactly t with its file and notifies 24; nothing when there is none.
    void removeBookmark(dvrTime const& t);
    // Removes the bookmark findCloseMatch(t) finds (at its own time) with its file and notifies 24;
    // when there is none, adds a bookmark at t with description exactly as given, writes its file and
    // notifies 23.
    void toggleBookmark(dvrTime const& t, dvr::UString const& description);
    // Removes every bookmark with its file and notifies 24, also when there was none.
    void clearBookmarks();

private:
    // Reads one file of the folder; false, with a warning, for a file skipped as unreadable.
    bool loadFile(std::string const& name);

    Map m_bookmarks;
    std::optional<dvr::UString> m_path;
};

// The process-wide collection: created late in the start-up, deleted early in the shut-down; null
// outside that time. Start-up and quit set and clear it under g_bookmarksMutex.
extern dvrBookmarkCollection* g_bookmarks;
// Held while g_bookmarks is set or cleared and while dvr::addBookmarkNow uses it. Observers of the
// collection are called with it held and must not reach for it again.
extern std::mutex g_bookmarksMutex;

namespace dvr {

// The bounds of the bookmarks the console verb writes (every login and every rule writes through it):
// a description of at most this many bytes of UTF-8 and lines, at most this many bookmarks of one
// UTC day (86400 s from midnight) and at most as many bookmarks as the folder reader takes
// (bookmark_file::sc_maxFiles). Bookmarks have no camera, so no bound per camera applies.
inline constexpr std::size_t sc_maxBookmarkBytes = 1024;
inline constexpr std::size_t sc_maxBookmarkLines = 16;
inline constexpr std::size_t sc_maxBookmarksPerDay = 1000;

// Why a bookmark with this description at t would break the bounds above (a text for the log), none
// when it keeps them, the collection as it is now; replacing the bookmark at t adds no file. Callers
// hold g_bookmarksMutex for g_bookmarks.
std::optional<std::string> bookmarkRefusal(dvrBookmarkCollection const& bookmarks, dvrTime const& t,
                                           UString const& description);

// The console verb's work: a bookmark at dvrTime::now with description (each "_" becomes a space) in
// g_bookmarks. False, adding nothing, while there is no collection (before start-up has made it and
// after quit has deleted it), and, with a warning, for a bookmark past the bounds above.
bool addBookmarkNow(UString const& description);

} // namespace dvr
