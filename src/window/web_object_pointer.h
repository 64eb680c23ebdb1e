// WebObjectPointer: a watch on the object that issued a call request, cleared when that object is
// destroyed, so that the request is dropped instead of run on a dead issuer.
#pragma once

#include "runtime/observer.h"

#include <atomic>

// Registered with the issuer for its kind 0 (being destroyed) only. The pointer is cleared on the
// issuer's destroying thread and read on the page thread; issuers live on the page thread, so the
// answer cannot change between the question and the run. Shared by the copies of one request.
class WebObjectPointer : public dvrObserver {
public:
    // Watches the issuer; null watches nothing and is never valid.
    explicit WebObjectPointer(dvrNotifier* issuer);
    ~WebObjectPointer() override;
    WebObjectPointer(WebObjectPointer const&) = delete;
    WebObjectPointer& operator=(WebObjectPointer const&) = delete;

    using dvrObserver::receiveNotify;
    // Whatever the notification: the issuer is going.
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag) override;

    dvrNotifier* notifier() const { return m_notifier.load(); }

private:
    std::atomic<dvrNotifier*> m_notifier;
};
