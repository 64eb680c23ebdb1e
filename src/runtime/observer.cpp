// Flag observers: one typed observer member carries every registration.
#include "runtime/observer.h"

void dvrObserver::detachNotifiers()
{
    m_flagObserver.detachNotifiers();
}

dvrObserver::~dvrObserver()
{
    m_flagObserver.detachNotifiers();
}

void dvrObserver::receiveNotify(dvrNotifier*, dvrNotifyFlag) {}

void dvrObserver::receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData*)
{
    receiveNotify(notifier, flag);
}

void dvrObserver::callbackWrapper(dvrDataNotifyEvent<dvrLegacyNotify>& event)
{
    receiveNotify(event.value.notifier, event.value.flag, event.value.data);
}
