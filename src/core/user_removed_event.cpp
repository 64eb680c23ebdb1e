// The deleted-user event and its event type.
#include "core/user_removed_event.h"

#include "users/user.h"

// Ties the event type to its class; Clone goes through the copy constructor, so each clone takes
// its own handle on the user instead of leaning on the sender's.
wxDEFINE_EVENT(dvrEVT_USER_REMOVED, dvrUserRemovedEvent);

dvrUserRemovedEvent::dvrUserRemovedEvent(dvrSharedObject<dvrUser> user)
    : wxEvent(0, dvrEVT_USER_REMOVED), m_user(std::move(user))
{
}

dvrUserRemovedEvent::dvrUserRemovedEvent(dvrUserRemovedEvent const& other) = default;

dvrUserRemovedEvent::~dvrUserRemovedEvent() = default;

wxEvent* dvrUserRemovedEvent::Clone() const
{
    return new dvrUserRemovedEvent(*this);
}
