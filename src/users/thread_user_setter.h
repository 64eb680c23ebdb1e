// dvrThreadUserSetter: works on the calling thread as one user for the lifetime of a scope.
#pragma once

#include "runtime/login_state.h"
#include "runtime/shared_object.h"

class dvrUser;

// On construction keeps a copy of the calling thread's current login state, replaces the current state
// by a detached copy of it and logs the user in on that copy (an empty handle: nobody); the destructor
// assigns the kept copy back. Copies of the original state elsewhere are not affected meanwhile. Made
// and destroyed on the same thread, as a local variable.
class dvrThreadUserSetter {
public:
    explicit dvrThreadUserSetter(dvrSharedObject<dvrUser> const& user);
    ~dvrThreadUserSetter();
    dvrThreadUserSetter(dvrThreadUserSetter const&) = delete;
    dvrThreadUserSetter& operator=(dvrThreadUserSetter const&) = delete;

private:
    dvr::LoginState m_saved;
};
