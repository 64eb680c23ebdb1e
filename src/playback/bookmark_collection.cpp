// The bookmark collection: one file per bookmark.
#include "playback/bookmark_collection.h"

#include <wx/log.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <utility>

dvrBookmarkCollection* g_bookmarks = nullptr;

dvrBookmarkCollection::dvrBookmarkCollection(dvr::UString folder) : m_folder(std::move(folder))
{
}

bool dvrBookmarkCollection::addBookmark(dvrTime const& time, dvr::UString const& text)
{
    namespace fs = std::filesystem;
    std::lock_guard lock(m_lock);

    fs::path const folder(m_folder.getUTF8());
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        wxLogError("Bookmark folder %s could not be created: %s", m_folder.getWX(), wxString::FromUTF8(error.message()));
        return false;
    }

    std::string const stem = "bookmark-" + std::to_string(time.toMilliSeconds());
    fs::path file = folder / (stem + ".txt");
    for (int n = 2; fs::exists(file, error); ++n)
        file = folder / (stem + "-" + std::to_string(n) + ".txt");

    std::string const& bytes = text.getUTF8();
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (out)
            return true;
    }
    fs::remove(file, error);
    wxLogError("Bookmark file %s could not be written.", wxString::FromUTF8(file.string()));
    return false;
}
