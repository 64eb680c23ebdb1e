// The observer of every statistic at once.
#include "runtime/statistics_monitor.h"

#include "runtime/statistic.h"

#include <utility>

namespace dvr {

StatisticsMonitor::~StatisticsMonitor()
{
    stopMonitoring();
}

void StatisticsMonitor::startMonitoring()
{
    GlobalStatistics& table = GlobalStatistics::getAlterable();
    table.added.connect(m_addedSlot);
    table.deleted.connect(m_deletedSlot);
    table.forEach([this](Statistic const& statistic) { add(statistic); });
}

void StatisticsMonitor::stopMonitoring()
{
    // From the slots' side: a monitor that outlives the table (a static one made before the first
    // statistic) must not touch it here.
    m_addedSlot.disconnectAll(WaitMode::Wait);
    m_deletedSlot.disconnectAll(WaitMode::Wait);
    std::lock_guard<std::mutex> lock(m_lock);
    for (auto& entry : m_watched)
        entry.second->disconnectAll(WaitMode::Wait);
    m_watched.clear();
}

void StatisticsMonitor::add(Statistic const& statistic)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_watched.find(&statistic) == m_watched.end()) {
            auto slot = std::make_unique<StatisticSlot>(this, &StatisticsMonitor::onValueChanged);
            statistic.changed.connect(*slot);
            m_watched.emplace(&statistic, std::move(slot));
        }
    }
    onStatAdded(statistic);
}

void StatisticsMonitor::del(Statistic const& statistic)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        auto const entry = m_watched.find(&statistic);
        if (entry != m_watched.end()) {
            entry->second->disconnectAll(WaitMode::Wait);
            m_watched.erase(entry);
        }
    }
    onDeleteStat(statistic);
}

void StatisticsMonitor::onValueChanged(Statistic const&)
{
}

void StatisticsMonitor::onStatAdded(Statistic const&)
{
}

void StatisticsMonitor::onDeleteStat(Statistic const&)
{
}

} // namespace dvr
