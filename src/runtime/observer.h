// dvrObserver: receives the numbered notifications of the dvrNotifier objects it is registered with.
#pragma once

#include "runtime/data_notifier.h"
#include "runtime/notifier.h"
#include "runtime/notify_flag.h"

// The receiving side of dvrNotifier. Derived classes override one of the two receiveNotify forms,
// compare the flag (and the notifier, where they watch several) and ignore the rest. Calls arrive on
// the raising thread, for as many notifiers and flags as the observer is registered for; the
// observer guards its own state and posts work meant for another thread.
//
// A derived class whose receiveNotify uses its own members calls detachNotifiers at the start of its
// destructor, so that no delivery reaches it while those members are destroyed. Destruction and
// detachNotifiers wait for a delivery running on another thread; inside its own receiveNotify an
// observer may remove, detach or destroy itself. Copying gives a new observer registered nowhere;
// assignment leaves the registrations alone.
class dvrObserver
{
public:
    dvrObserver() = default;
    dvrObserver(dvrObserver const&) : dvrObserver() {}
    dvrObserver& operator=(dvrObserver const&) { return *this; }

    // Cuts every registration on every notifier. Afterwards no call of this observer runs on another
    // thread and none will start.
    virtual void detachNotifiers();

    virtual ~dvrObserver();

    // Does nothing unless overridden.
    virtual void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag);

    // Called for every delivery; data may be null. Calls the two-argument form unless overridden.
    virtual void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data);

    // What the typed observer calls: unpacks the notification into receiveNotify.
    void callbackWrapper(dvrDataNotifyEvent<dvrLegacyNotify>& event);

private:
    friend class dvrNotifier;

    // The one typed observer through which this observer is registered for every notifier and flag.
    dvrDataObserverMember<dvrLegacyNotify, dvrObserver> m_flagObserver{*this, &dvrObserver::callbackWrapper};
};
