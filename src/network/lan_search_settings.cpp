// The process-wide key of the LAN search for recorders.
#include "network/lan_search_settings.h"

namespace dvr {

LanSearchSettings& LanSearchSettings::instance()
{
    static LanSearchSettings s_instance;
    return s_instance;
}

SearchKey LanSearchSettings::searchKey() const
{
    std::lock_guard lock(m_lock);
    return m_key;
}

void LanSearchSettings::setSearchKey(SearchKey const& key)
{
    std::lock_guard lock(m_lock);
    m_key = key;
}

void LanSearchSettings::restoreDefaults()
{
    std::lock_guard lock(m_lock);
    m_key = defaultSearchKey;
}

} // namespace dvr
