// The recording store's text-event queue and writer state.
#include "store/file_system.h"

dvrFileSystem* g_filesystem = nullptr;

dvr::UString const dvrFileSystem::sc_recordingConfigurationError = dvr::US("recordingconf");

void dvrFileSystem::pushTextEvent(std::int64_t time, dvr::UString const& text, dvr::UString const& extraText,
                                  dvr::UString const& link)
{
    if (!m_writing.load())
        return;
    std::lock_guard lock(m_lock);
    m_textEvents.push_back(TextEventRow{time, text, extraText, link});
}

std::vector<dvrFileSystem::TextEventRow> dvrFileSystem::takeTextEvents()
{
    std::lock_guard lock(m_lock);
    std::vector<TextEventRow> rows;
    rows.swap(m_textEvents);
    return rows;
}

void dvrFileSystem::stopFileWrite()
{
    m_writing.store(false);
}

void rebuildTimeLookupTables()
{
}
