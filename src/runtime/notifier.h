// dvrNotifier: raises numbered notifications (dvrNotifyFlag) with optional data to the observers
// registered for each flag; the base of nearly every long-lived class of the system.
#pragma once

#include "runtime/data_notifier.h"
#include "runtime/notify_flag.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

class dvrNotifier;
class dvrObserver;

// Base of the data that comes with a notification. The data belongs to the raiser and lives at least
// until notify returns; receivers find its kind with a checked downcast (dynamic_cast) and ignore
// data of a kind they do not expect.
class dvrNotifyData
{
public:
    virtual ~dvrNotifyData() = default;
};

// The value one flag's typed notifier delivers: who raised it, which flag, and the data (may be null).
struct dvrLegacyNotify {
    dvrNotifier* notifier = nullptr;
    dvrNotifyFlag flag = DVR_NOTIFY_DESTROYED;
    dvrNotifyData* data = nullptr;
};

// Raises flags to observers, synchronously on the raising thread. Each flag has its own typed
// notifier, created on the first use of the flag and kept until this notifier is destroyed, so
// observers register per flag, may leave at any time on any thread, and are never called after
// they have gone (see dvrDataNotifier for the rules inside a delivery: an observer may register or
// remove itself, also for the flag that is being delivered to it, raise flags, or destroy itself).
//
// The destructor raises DVR_NOTIFY_DESTROYED and then cuts every registration. A derived class whose
// observers must hear of the destruction while its own members still exist raises
// DVR_NOTIFY_DESTROYED itself at the start of its destructor, so observers must tolerate receiving
// it twice. The notifier must not be destroyed while another thread is inside one of its
// operations.
//
// Lock order: the table lock is held only to find, create or list the typed notifiers, never while
// a typed notifier's lock or a link lock is awaited, so deliveries may use this notifier freely.
// Copying gives a new notifier with no observers; assignment leaves the registrations alone.
class dvrNotifier
{
public:
    dvrNotifier() = default;
    dvrNotifier(dvrNotifier const&) : dvrNotifier() {}
    dvrNotifier& operator=(dvrNotifier const&) { return *this; }

    virtual ~dvrNotifier();

    // Registers observer for flag; a null observer is ignored, registering twice has no further
    // effect, and an observer removed earlier hears again.
    virtual void addObserver(dvrObserver* observer, dvrNotifyFlag flag);

    // Stops deliveries of flag to observer, waiting for one running on another thread. Null, or an
    // observer that is not registered, is ignored.
    virtual void removeObserver(dvrObserver* observer, dvrNotifyFlag flag);

    // Stops deliveries of every flag to observer, as removeObserver does for each. Null is ignored.
    virtual void removeObservers(dvrObserver* observer);

    // Delivers flag and data to the observers of flag and returns when all have been called. A flag
    // nobody observes reaches nobody (its empty entry is created all the same).
    void notify(dvrNotifyFlag flag, dvrNotifyData* data = nullptr);

    // The typed notifier of flag, created when missing. It lives as long as this notifier.
    dvrDataNotifier<dvrLegacyNotify>& getNotifier(dvrNotifyFlag flag);

    // Cuts every registration of every flag, waiting for deliveries running on other threads.
    void detachObservers();

private:
    using FlagNotifier = dvrDataNotifier<dvrLegacyNotify>;

    // The typed notifiers that exist now. They stay valid until the destructor.
    std::vector<FlagNotifier*> flagNotifiers();

    std::map<dvrNotifyFlag, std::unique_ptr<FlagNotifier>> m_flags;
    std::mutex m_tableLock; // guards m_flags
};
