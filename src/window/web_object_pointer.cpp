// The issuer's watch.
#include "window/web_object_pointer.h"

WebObjectPointer::WebObjectPointer(dvrNotifier* issuer) : m_notifier(issuer)
{
    if (issuer != nullptr)
        issuer->addObserver(this, DVR_NOTIFY_DESTROYED);
}

WebObjectPointer::~WebObjectPointer()
{
    // Ends the registration, so that an issuer that outlives the request does not notify a
    // destroyed observer.
    detachNotifiers();
}

void WebObjectPointer::receiveNotify(dvrNotifier*, dvrNotifyFlag)
{
    m_notifier.store(nullptr);
}
