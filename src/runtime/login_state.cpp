// The per-thread login state, its copies and the wiring of its permissions-changed signal.
#include "runtime/login_state.h"

#include "runtime/tls.h"

namespace dvr {

Signal<dvrObject const*> LoginState::s_globalPermissionChangeSignal;

namespace {

// The user a state's cell resolves to now: the weak handle is copied under the cell's mutex, then
// resolved.
dvrSharedObject<LoginUser> resolve(SharedProperty<dvrWeakSharedObject<LoginUser>> const& cell)
{
    return cell.getVal().get();
}

} // namespace

LoginState& LoginState::current()
{
    // States of threads still alive at exit are destroyed with the slot.
    static TLS<LoginState> const s_states;
    return *s_states;
}

LoginState::LoginState() = default;

LoginState::LoginState(LoginState const& source) : LoginState()
{
    *this = source;
}

LoginState::~LoginState()
{
    m_userChangedSlot.disconnectAll(WaitMode::Wait);
    m_flagChangedSlot.disconnectAll(WaitMode::Wait);
    m_permissionSlot.disconnectAll(WaitMode::Wait);
    m_userGoneSlot.disconnectAll(WaitMode::Wait);
    user.changed.disconnectAll(WaitMode::Wait);
    dualAuthorized.changed.disconnectAll(WaitMode::Wait);
    m_permissionsChanged.disconnectAll(WaitMode::Wait);
}

LoginState& LoginState::operator=(LoginState const& other)
{
    forceAdminMode = other.forceAdminMode;
    if (this == &other)
        return *this;
    // Users compare by identity, and a user that is gone equals no user: the property's own
    // assignment resolves both handles.
    user = other.user;
    dualAuthorized = other.dualAuthorized;
    return *this;
}

LoginState LoginState::createDetachedCopy() const
{
    LoginState copy;
    copy.forceAdminMode = forceAdminMode;
    copy.user.setVal(user.getVal());
    copy.dualAuthorized.setVal(dualAuthorized.getVal());
    return copy;
}

Signal<>& LoginState::permissionsChangedSignal()
{
    if (m_permissionSlot.hasConnections())
        return m_permissionsChanged;
    dualAuthorized.changed.connect(m_flagChangedSlot);
    user.changed.connect(m_userChangedSlot);
    followCurrentUser();
    s_globalPermissionChangeSignal.connect(m_permissionSlot);
    return m_permissionsChanged;
}

void LoginState::followCurrentUser()
{
    if (dvrSharedObject<LoginUser> const current = resolve(user))
        current->destroyed.connect(m_userGoneSlot);
}

void LoginState::onUserUpdated()
{
    // Inside the delivery of the old user's end this thread cannot wait for that delivery.
    WaitMode const mode = m_userGoneThread.load() == std::this_thread::get_id() ? WaitMode::NoWait : WaitMode::Wait;
    m_userGoneSlot.disconnectAll(mode);
    followCurrentUser();
    m_permissionsChanged.signal();
}

void LoginState::onDualAuthUpdated()
{
    m_permissionsChanged.signal();
}

void LoginState::onUserDestroyed()
{
    std::thread::id const previous = m_userGoneThread.exchange(std::this_thread::get_id());
    m_permissionsChanged.signal();
    m_userGoneThread.store(previous);
}

void LoginState::onPermissionsChangedBy(dvrObject const* object)
{
    dvrSharedObject<LoginUser> const current = resolve(user);
    if (current && current->isAffectedByPermissionChangeOf(object))
        m_permissionsChanged.signal();
}

} // namespace dvr
