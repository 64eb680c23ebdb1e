// Working as one user for a scope.
#include "users/thread_user_setter.h"

#include "users/user.h"

// Detaches the login state before logging the user in, since a login written to the shared state
// would reach its other holders.
dvrThreadUserSetter::dvrThreadUserSetter(dvrSharedObject<dvrUser> const& user) : m_saved(dvr::LoginState::current())
{
    dvr::LoginState& current = dvr::LoginState::current();
    current = current.createDetachedCopy();
    dvrUser::setLoggedIn(current, user);
}

dvrThreadUserSetter::~dvrThreadUserSetter()
{
    dvr::LoginState::current() = m_saved;
}
