// The per-thread login state and its copies.
#include "runtime/login_state.h"

#include "runtime/tls.h"

namespace dvr {

LoginState& LoginState::current()
{
    // States of threads still alive at exit are destroyed with the slot.
    static TLS<LoginState> const s_states;
    return *s_states;
}

LoginState::LoginState(LoginState const& source) : LoginState()
{
    *this = source;
}

LoginState& LoginState::operator=(LoginState const& other)
{
    forceAdminMode = other.forceAdminMode;
    if (this == &other)
        return *this;
    dualAuthorized = other.dualAuthorized;
    return *this;
}

LoginState LoginState::createDetachedCopy() const
{
    LoginState copy;
    copy.forceAdminMode = forceAdminMode;
    copy.dualAuthorized.setVal(dualAuthorized.getVal());
    return copy;
}

} // namespace dvr
