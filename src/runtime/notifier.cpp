// Flag notifiers: one typed notifier per flag, created on first use.
#include "runtime/notifier.h"

#include "runtime/observer.h"

dvrNotifier::~dvrNotifier()
{
    notify(DVR_NOTIFY_DESTROYED, nullptr);
    detachObservers();
    // Observers may have registered again while DVR_NOTIFY_DESTROYED was delivered; the typed
    // notifiers detach them once more as they are destroyed, outside the table lock.
    std::map<dvrNotifyFlag, std::unique_ptr<FlagNotifier>> flags;
    {
        std::lock_guard guard(m_tableLock);
        flags.swap(m_flags);
    }
}

void dvrNotifier::addObserver(dvrObserver* observer, dvrNotifyFlag flag)
{
    if (observer != nullptr)
        getNotifier(flag).addObserver(observer->m_flagObserver);
}

void dvrNotifier::removeObserver(dvrObserver* observer, dvrNotifyFlag flag)
{
    if (observer != nullptr)
        getNotifier(flag).removeObserver(observer->m_flagObserver);
}

void dvrNotifier::removeObservers(dvrObserver* observer)
{
    if (observer == nullptr)
        return;
    for (FlagNotifier* notifier : flagNotifiers())
        notifier->removeObserver(observer->m_flagObserver);
}

void dvrNotifier::notify(dvrNotifyFlag flag, dvrNotifyData* data)
{
    getNotifier(flag).notify(dvrLegacyNotify{this, flag, data});
}

dvrDataNotifier<dvrLegacyNotify>& dvrNotifier::getNotifier(dvrNotifyFlag flag)
{
    std::lock_guard guard(m_tableLock);
    std::unique_ptr<FlagNotifier>& entry = m_flags[flag];
    if (!entry)
        entry = std::make_unique<FlagNotifier>();
    return *entry;
}

void dvrNotifier::detachObservers()
{
    for (FlagNotifier* notifier : flagNotifiers())
        notifier->detachObservers();
}

std::vector<dvrNotifier::FlagNotifier*> dvrNotifier::flagNotifiers()
{
    std::vector<FlagNotifier*> notifiers;
    std::lock_guard guard(m_tableLock);
    notifiers.reserve(m_flags.size());
    for (auto const& entry : m_flags)
        notifiers.push_back(entry.second.get());
    return notifiers;
}
