// Integer settings kept current by change notifications.
#include "objects/setting_cache.h"

#include "objects/setting.h"
#include "objects/setting_set.h"

dvrSettingCache::dvrSettingCache(dvrSettingSet& set, std::vector<Name> const& names)
    : m_set(set), m_slots(std::make_unique<Slot[]>(names.size())), m_count(names.size())
{
    for (std::size_t i = 0; i < names.size(); ++i) {
        m_slots[i].name = dvr::UString::fromUTF8(names[i].name);
        m_slots[i].fallback = names[i].fallback;
    }
    // Limits clamp the value through a change of their own, which is announced too.
    m_set.addObserver(this, DVR_NOTIFY_SETTING_CHANGE);
}

dvrSettingCache::~dvrSettingCache()
{
    detachNotifiers();
}

int dvrSettingCache::get(std::size_t slot) const
{
    Slot& entry = m_slots[slot];
    if (!entry.known.load(std::memory_order_acquire)) {
        std::lock_guard lock(m_mutex);
        if (!entry.known.load(std::memory_order_relaxed))
            read(entry);
    }
    return entry.value.load(std::memory_order_relaxed);
}

void dvrSettingCache::receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data)
{
    if (notifier != &m_set || flag != DVR_NOTIFY_SETTING_CHANGE)
        return;
    auto const* const change = dynamic_cast<dvrChangedSetting const*>(data);
    if (change == nullptr)
        return;
    for (std::size_t i = 0; i < m_count; ++i)
        if (m_slots[i].name == change->getName()) {
            std::lock_guard lock(m_mutex);
            read(m_slots[i]);
        }
}

void dvrSettingCache::read(Slot& slot) const
{
    slot.value.store(m_set.has(slot.name) ? m_set.getI(slot.name) : slot.fallback, std::memory_order_relaxed);
    slot.known.store(true, std::memory_order_release);
}
