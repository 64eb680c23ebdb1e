// Which watched settings took a new value since someone last looked.
#include "objects/setting_journal.h"

void dvr::SettingJournal::note(void const* token)
{
    std::lock_guard guard(m_lock);
    m_tokens.insert(token);
}

std::vector<void const*> dvr::SettingJournal::take()
{
    std::unordered_set<void const*> taken;
    {
        std::lock_guard guard(m_lock);
        taken.swap(m_tokens);
    }
    return std::vector<void const*>(taken.begin(), taken.end());
}
