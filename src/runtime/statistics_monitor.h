// dvr::StatisticsMonitor: the base of an observer of every statistic at once.
#pragma once

#include "runtime/signal.h"

#include <map>
#include <memory>
#include <mutex>

namespace dvr {

class Statistic;

// Watches all statistics between startMonitoring and stopMonitoring: subclasses override the three
// hooks, which do nothing here. onStatAdded and onDeleteStat run on the thread that constructs or
// destroys a statistic (or calls startMonitoring), onValueChanged on the thread that changes one, so
// the hooks guard their own state; they must not call add, del, startMonitoring or stopMonitoring.
//
// A subclass calls stopMonitoring() at the start of its own destructor, so that no hook runs on
// another thread while the subclass is being torn down.
class StatisticsMonitor {
public:
    // Idle: watches nothing until startMonitoring.
    StatisticsMonitor() = default;
    // stopMonitoring, then the two table slots go.
    virtual ~StatisticsMonitor();
    StatisticsMonitor(StatisticsMonitor const&) = delete;
    StatisticsMonitor& operator=(StatisticsMonitor const&) = delete;

    // Follows statistics constructed and destroyed from now on, then, holding the table's lock, calls
    // add for every registered statistic in name order. Calling it again while monitoring only calls
    // onStatAdded for each statistic once more.
    void startMonitoring();

    // Stops following the table (waiting for calls in flight), then disconnects, waiting, and drops
    // every per-statistic slot. Monitoring may start again afterwards.
    void stopMonitoring();

    // Watches the statistic's changes unless it is watched already; calls onStatAdded in both cases.
    void add(Statistic const& statistic);

    // Stops watching the statistic, waiting for its onValueChanged calls in flight; calls onDeleteStat
    // also when it was not watched.
    void del(Statistic const& statistic);

protected:
    virtual void onValueChanged(Statistic const& statistic);
    virtual void onStatAdded(Statistic const& statistic);
    virtual void onDeleteStat(Statistic const& statistic);

private:
    using StatisticSlot = MemberSlot<StatisticsMonitor, Statistic const&>;

    StatisticSlot m_addedSlot{this, &StatisticsMonitor::add};
    StatisticSlot m_deletedSlot{this, &StatisticsMonitor::del};
    std::mutex m_lock;
    // One slot per watched statistic, connected to its `changed` and calling onValueChanged.
    std::map<Statistic const*, std::unique_ptr<StatisticSlot>> m_watched;
};

} // namespace dvr
