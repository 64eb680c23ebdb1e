// The bookmark collection: one file per bookmark.
#include "playback/bookmark_collection.h"

#include "playback/bookmark_file.h"
#include "runtime/notify_flag.h"

#include <wx/log.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

dvrBookmarkCollection* g_bookmarks = nullptr;
std::mutex g_bookmarksMutex;

namespace {

// Why a bookmark file was skipped, or empty when its bytes were read.
struct FileBytes {
    std::string bytes;
    char const* failure = nullptr;
};

// The bytes of a plain file of at most the limit. Opened without waiting, so that a pipe or a device
// given the name of a bookmark file cannot hold up the start.
FileBytes readBounded(std::filesystem::path const& file)
{
    FileBytes result;
    int const fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        result.failure = "it cannot be opened";
        return result;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        result.failure = "it is not a plain file";
    } else if (static_cast<unsigned long long>(status.st_size) > dvr::bookmark_file::sc_maxFileBytes) {
        result.failure = "it is too large";
    } else {
        // One byte more than the limit tells a file that grew since fstat.
        std::vector<char> buffer(dvr::bookmark_file::sc_maxFileBytes + 1);
        std::size_t filled = 0;
        while (filled < buffer.size()) {
            ssize_t const got = ::read(fd, buffer.data() + filled, buffer.size() - filled);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                result.failure = "it cannot be read";
                break;
            }
            if (got == 0)
                break;
            filled += static_cast<std::size_t>(got);
        }
        if (result.failure == nullptr && filled > dvr::bookmark_file::sc_maxFileBytes)
            result.failure = "it is too large";
        if (result.failure == nullptr)
            result.bytes.assign(buffer.data(), filled);
    }
    ::close(fd);
    return result;
}

} // namespace

dvrBookmarkCollection::dvrBookmarkCollection(dvr::UString const& folder)
{
    std::string path = folder.getUTF8();
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (!path.empty())
        m_path = dvr::UString::fromUTF8(path);
    load();
}

dvrBookmarkCollection::~dvrBookmarkCollection() = default;

void dvrBookmarkCollection::load()
{
    namespace fs = std::filesystem;
    if (!m_path)
        return;
    std::error_code error;
    fs::directory_iterator entries(fs::path(m_path->getUTF8()), error);
    if (error)
        return;
    std::size_t listed = 0;
    for (fs::directory_iterator const end; entries != end; entries.increment(error)) {
        std::string const name = entries->path().filename().string();
        std::error_code typeError;
        if (!dvr::bookmark_file::isBookmarkFileName(name) || entries->is_directory(typeError))
            continue;
        if (listed == dvr::bookmark_file::sc_maxFiles) {
            wxLogWarning("Bookmark folder %s holds more than %zu bookmark files; the rest are not read.",
                         m_path->getWX(), dvr::bookmark_file::sc_maxFiles);
            break;
        }
        ++listed;
        loadFile(name);
    }
    if (error)
        wxLogWarning("Bookmark folder %s could not be read to its end: %s", m_path->getWX(),
                     wxString::FromUTF8(error.message()));
    if (listed > 0)
        notify(DVR_NOTIFY_ITEM_ADDED);
}

bool dvrBookmarkCollection::loadFile(std::string const& name)
{
    std::filesystem::path const file = std::filesystem::path(m_path->getUTF8()) / name;
    FileBytes const read = readBounded(file);
    std::optional<dvr::UString> description;
    if (read.failure == nullptr) {
        description = dvr::bookmark_file::decodeText(read.bytes);
        if (!description)
            wxLogWarning("Bookmark file %s skipped: its text is not in the encoding its byte-order mark names.",
                         wxString::FromUTF8(file.string()));
    } else {
        wxLogWarning("Bookmark file %s skipped: %s.", wxString::FromUTF8(file.string()), read.failure);
    }
    if (!description)
        return false;
    dvrTime const time = dvr::bookmark_file::timeFromName(name);
    m_bookmarks.insert_or_assign(time, dvrBookmark(time, *description));
    return true;
}

dvrBookmarkCollection::Map dvrBookmarkCollection::getBookmarks(dvrTime const& from, dvrTime const& to) const
{
    Map found;
    if (to < from)
        return found;
    for (auto entry = m_bookmarks.lower_bound(from); entry != m_bookmarks.end() && entry->first <= to; ++entry)
        found.insert(*entry);
    return found;
}

dvrBookmark* dvrBookmarkCollection::find(dvrTime const& t)
{
    auto const entry = m_bookmarks.find(t);
    return entry == m_bookmarks.end() ? nullptr : &entry->second;
}

dvrBookmark* dvrBookmarkCollection::findNext(dvrTime const& t)
{
    auto const entry = m_bookmarks.upper_bound(t);
    return entry == m_bookmarks.end() ? nullptr : &entry->second;
}

dvrBookmark* dvrBookmarkCollection::findPrevious(dvrTime const& t)
{
    auto const entry = m_bookmarks.lower_bound(t);
    return entry == m_bookmarks.begin() ? nullptr : &std::prev(entry)->second;
}

// The distance is a dvrTime difference with its milliseconds in 0..999, negated when it lies before t;
// only a strictly smaller distance replaces the match, so the earlier of two equally near ones stays.
dvrBookmark* dvrBookmarkCollection::findCloseMatch(dvrTime const& t)
{
    dvrTime best(5, 0);
    dvrBookmark* match = nullptr;
    for (auto& [time, bookmark] : m_bookmarks) {
        dvrTime distance = time - t;
        if (distance.secs() < 0)
            distance = -distance;
        if (distance < best) {
            best = distance;
            match = &bookmark;
        }
    }
    return match;
}

void dvrBookmarkCollection::addBookmark(dvrTime const& t, dvr::UString const& description)
{
    std::string text = description.getUTF8();
    std::replace(text.begin(), text.end(), '_', ' ');
    dvrBookmark const& added =
        m_bookmarks.insert_or_assign(t, dvrBookmark(t, dvr::UString::fromUTF8(std::move(text)))).first->second;
    if (m_path)
        added.saveFile(*m_path);
    notify(DVR_NOTIFY_ITEM_ADDED);
}

void dvrBookmarkCollection::removeBookmark(dvrTime const& t)
{
    auto const entry = m_bookmarks.find(t);
    if (entry == m_bookmarks.end())
        return;
    if (m_path)
        entry->second.removeFile(*m_path);
    m_bookmarks.erase(entry);
    notify(DVR_NOTIFY_ITEM_REMOVED);
}

void dvrBookmarkCollection::toggleBookmark(dvrTime const& t, dvr::UString const& description)
{
    if (dvrBookmark* const near = findCloseMatch(t)) {
        if (m_path)
            near->removeFile(*m_path);
        m_bookmarks.erase(near->getTime());
        notify(DVR_NOTIFY_ITEM_REMOVED);
        return;
    }
    dvrBookmark const& added = m_bookmarks.insert_or_assign(t, dvrBookmark(t, description)).first->second;
    if (m_path)
        added.saveFile(*m_path);
    notify(DVR_NOTIFY_ITEM_ADDED);
}

void dvrBookmarkCollection::clearBookmarks()
{
    if (m_path)
        for (auto const& entry : m_bookmarks)
            entry.second.removeFile(*m_path);
    m_bookmarks.clear();
    notify(DVR_NOTIFY_ITEM_REMOVED);
}

namespace dvr {

std::optional<std::string> bookmarkRefusal(dvrBookmarkCollection const& bookmarks, dvrTime const& t,
                                           UString const& description)
{
    std::string const& text = description.getUTF8();
    if (text.size() > sc_maxBookmarkBytes)
        return "its text is longer than " + std::to_string(sc_maxBookmarkBytes) + " bytes";
    // Each line break (LF, CR LF or CR) starts a line.
    std::size_t lines = 1;
    for (std::size_t index = 0; index < text.size(); ++index)
        if (text[index] == '\n' || (text[index] == '\r' && (index + 1 == text.size() || text[index + 1] != '\n')))
            ++lines;
    if (lines > sc_maxBookmarkLines)
        return "its text has more than " + std::to_string(sc_maxBookmarkLines) + " lines";
    dvrBookmarkCollection::Map const& all = bookmarks.getBookmarks();
    // A bookmark that replaces one at the same time adds no file.
    if (all.count(t) != 0)
        return std::nullopt;
    if (all.size() >= bookmark_file::sc_maxFiles)
        return "the recorder holds " + std::to_string(bookmark_file::sc_maxFiles) + " bookmarks";
    std::int64_t const day = static_cast<std::int64_t>(t.secs()) - ((static_cast<std::int64_t>(t.secs()) % 86400) + 86400) % 86400;
    auto const first = all.lower_bound(dvrTime(static_cast<std::int32_t>(day)));
    auto const end = all.lower_bound(dvrTime(static_cast<std::int32_t>(std::min<std::int64_t>(day + 86400, INT32_MAX))));
    if (static_cast<std::size_t>(std::distance(first, end)) >= sc_maxBookmarksPerDay)
        return "the day holds " + std::to_string(sc_maxBookmarksPerDay) + " bookmarks";
    return std::nullopt;
}

bool addBookmarkNow(UString const& description)
{
    std::lock_guard const lock(g_bookmarksMutex);
    if (g_bookmarks == nullptr)
        return false;
    dvrTime const now = dvrTime::now();
    if (std::optional<std::string> const refusal = bookmarkRefusal(*g_bookmarks, now, description)) {
        wxLogWarning("The bookmark was not added: %s.", UString::fromUTF8(*refusal).getWX());
        return false;
    }
    g_bookmarks->addBookmark(now, description);
    return true;
}

} // namespace dvr
