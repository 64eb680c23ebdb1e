// The recording index's path and its change notice.
#include "database/recording_index_path.h"

#include "runtime/notify_flag.h"

namespace dvr {

RecordingIndexPath& RecordingIndexPath::instance()
{
    static RecordingIndexPath s_instance;
    return s_instance;
}

UString RecordingIndexPath::get() const
{
    std::lock_guard guard(m_lock);
    return m_path;
}

void RecordingIndexPath::set(UString const& path)
{
    {
        std::lock_guard guard(m_lock);
        m_path = path;
    }
    notify(DVR_NOTIFY_PROPERTY_UPDATED);
}

} // namespace dvr
