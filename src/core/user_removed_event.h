// dvrUserRemovedEvent: the framework event through which the core learns, on the main thread, that
// a user account was deleted.
#pragma once

#include "runtime/shared_object.h"

#include <wx/event.h>

class dvrUser;

// Carries a strong handle on the deleted user, so the account lives at least as long as the event.
// The core queues a clone to itself on the thread that deleted the user and handles it on the main
// thread. Copyable; the framework's queue owns the clones it is given.
class dvrUserRemovedEvent : public wxEvent {
public:
    explicit dvrUserRemovedEvent(dvrSharedObject<dvrUser> user);
    dvrUserRemovedEvent(dvrUserRemovedEvent const& other);
    ~dvrUserRemovedEvent() override;

    // A new heap copy.
    wxEvent* Clone() const override;

    dvrSharedObject<dvrUser> const& getUser() const { return m_user; }

private:
    dvrSharedObject<dvrUser> m_user;
};

// The event type of dvrUserRemovedEvent, allocated once when the program is loaded.
wxDECLARE_EVENT(dvrEVT_USER_REMOVED, dvrUserRemovedEvent);
