// The recording index database's location as the core holds it.
#include "core/core_database_path.h"

#include "database/recording_index_path.h"
#include "text/ustring.h"

void dvrCoreDatabasePath::set(wxString const& path_)
{
    {
        std::lock_guard lock(pathMutex);
        path = path_;
    }
    dvr::RecordingIndexPath::instance().set(dvr::UString::fromWX(path_));
}

wxString dvrCoreDatabasePath::get() const
{
    std::lock_guard lock(pathMutex);
    return path;
}
