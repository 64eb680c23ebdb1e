// dvr::LoginState: the per-thread login context that every rights check reads, the shared value
// cells (dvr::SharedProperty) through which copies of a state see each other's changes, and the
// small view of a user account (dvr::LoginUser) that a state needs.
#pragma once

#include "runtime/shared_object.h"
#include "runtime/signal.h"
#include "runtime/weak_shared_object.h"

#include <atomic>
#include <mutex>
#include <thread>

class dvrObject;

namespace dvr {

// One value cell that several holders can share: a change made through one holder is seen through
// every other. The cell lives while any holder does. Any thread may read and write through a holder;
// every read copies the value under the cell's mutex and every write stores under it. A holder object
// itself must not be assigned on one thread while another uses it.
//
// Each holder has its own `changed` signal, never shared and never copied: it is raised, on the
// changing thread after the cell's mutex is released, when the value seen through this holder changes
// by setVal or assignment on this holder. Other holders of the cell see the new value silently.
//
// T must be copyable and comparable with ==.
template <typename T> class SharedProperty {
public:
    // The cell: the value and the recursive mutex that guards it. Recursive, so that a comparison
    // that ends a user's life (and so reaches listeners that read the cell) cannot block itself.
    struct Val {
        T value{};
        std::recursive_mutex mutex;
    };

    // A new cell holding a value-initialised T (false, 0, an empty handle).
    SharedProperty() : m_cell(new Val) {}

    // A new cell holding value.
    explicit SharedProperty(T const& value) : m_cell(new Val) { m_cell->value = value; }

    // Shares other's cell; this holder's `changed` starts with no connections.
    SharedProperty(SharedProperty const& other) : m_cell(other.m_cell) {}

    // Shares other's cell from now on; this holder's previous cell goes when no holder is left. When
    // the value seen through this holder differs afterwards, `changed` is raised. Assigning a holder
    // to itself does nothing.
    SharedProperty& operator=(SharedProperty const& other)
    {
        if (this == &other)
            return *this;
        T const before = getVal();
        m_cell = other.m_cell;
        if (!(getVal() == before))
            changed.signal();
        return *this;
    }

    // A copy of the value, taken under the cell's mutex.
    T getVal() const
    {
        dvrSharedObject<Val> const cell = m_cell;
        std::lock_guard lock(cell->mutex);
        return cell->value;
    }

    T operator*() const { return getVal(); }

    // Stores value under the cell's mutex and then raises `changed`; storing the value the cell
    // already holds changes and raises nothing.
    void setVal(T const& value)
    {
        {
            dvrSharedObject<Val> const cell = m_cell;
            std::lock_guard lock(cell->mutex);
            if (cell->value == value)
                return;
            cell->value = value;
        }
        changed.signal();
    }

    // True when both holders share one cell.
    bool sharesCellWith(SharedProperty const& other) const { return m_cell == other.m_cell; }

    // Raised when the value seen through this holder changed through this holder.
    Signal<> changed;

private:
    dvrSharedObject<Val> m_cell;
};

// What a login state needs of a user account: the account's end and whose permission changes concern
// it. The account type of the users area derives from it; states hold accounts only through weak
// handles (dvrWeakSharedObject<LoginUser>), so no state keeps an account alive.
class LoginUser {
public:
    LoginUser(LoginUser const&) = delete;
    LoginUser& operator=(LoginUser const&) = delete;
    virtual ~LoginUser() = default;

    // Whether an announced permission change of object (a user or a group; null when the set of
    // users as a whole changed) concerns this account: object is this account, or it is the
    // account's group, where no group matches a null object.
    virtual bool isAffectedByPermissionChangeOf(dvrObject const* object) const = 0;

    // Raised by the account's destructor, on the thread that released its last strong handle; weak
    // handles to it resolve to nothing by then.
    Signal<> destroyed;

protected:
    LoginUser() = default;
};

// The login context of a thread. Every thread has its own current state (current()), and rights
// checks read the calling thread's. States are values: a copy shares the `user` and `dualAuthorized`
// cells with the state it was copied from, so a change made through one is seen through the other,
// while a detached copy takes the values of the moment and goes its own way. A task keeps a detached
// copy of its creator's state and its worker makes the thread's current state share it for the run.
//
// A state starts unwired: only the `changed` signals of its two properties are raised. The first call
// of permissionsChangedSignal wires it for good: from then on its permissions-changed signal is
// raised when its user or flag changes through it, when its user is destroyed, and when
// s_globalPermissionChangeSignal names its user or the user's group.
//
// A state object has no lock: a thread's current state is read and assigned only on that thread;
// copies handed to other threads are separate objects that share cells, which are locked.
class LoginState {
public:
    // The calling thread's state, default-constructed on the thread's first call and destroyed when
    // the thread ends. After the first call it costs one thread-local lookup and no lock.
    static LoginState& current();

    // Announces that the rights of a user or group changed (null: the set of users as a whole).
    // One for the process; may be raised on any thread.
    static Signal<dvrObject const*> s_globalPermissionChangeSignal;

    // No user, dualAuthorized false, forceAdminMode false; nothing shared with any other state;
    // unwired.
    LoginState();

    // Shares source's cells and takes its forceAdminMode; unwired.
    LoginState(LoginState const& source);

    // Takes other's forceAdminMode and, unless other is this state, shares other's cells from now
    // on, raising this state's `changed` signals for the values that differ. Other raises nothing.
    LoginState& operator=(LoginState const& other);

    // Disconnects the state's slots, waiting for calls running on other threads, then releases its
    // hold on the cells.
    ~LoginState();

    // An independent state with this state's values of the moment (forceAdminMode included) that
    // shares no cell with it: later changes on either side are not seen by the other.
    LoginState createDetachedCopy() const;

    // Wires the state on first use and returns its permissions-changed signal.
    Signal<>& permissionsChangedSignal();

    // The member slots' targets.
    void onUserUpdated();
    void onDualAuthUpdated();
    void onUserDestroyed();
    void onPermissionsChangedBy(dvrObject const* object);

    // The logged-in user; a handle that resolves to nothing means nobody is logged in.
    SharedProperty<dvrWeakSharedObject<LoginUser>> user;

    // Two-person authorisation has been granted.
    SharedProperty<bool> dualAuthorized;

    // The thread works on behalf of the system and every rights check passes. A plain member of each
    // state object, not shared between copies; only the owning thread sets and reads it on its
    // current state.
    bool forceAdminMode = false;

    // Work on behalf of the system: sets the calling thread's forceAdminMode for the scope's lifetime
    // and puts the saved value back when the scope ends, also when an exception leaves it. The scope
    // must end on the thread that opened it.
    class SystemScope {
    public:
        SystemScope() : m_state(current()), m_saved(m_state.forceAdminMode) { m_state.forceAdminMode = true; }
        ~SystemScope() { m_state.forceAdminMode = m_saved; }
        SystemScope(SystemScope const&) = delete;
        SystemScope& operator=(SystemScope const&) = delete;

    private:
        LoginState& m_state;
        bool const m_saved;
    };

private:
    // Connects the user-gone slot to the destroyed signal of the user seen now, if any.
    void followCurrentUser();

    Signal<> m_permissionsChanged;
    MemberSlot<LoginState> m_userChangedSlot{this, &LoginState::onUserUpdated};
    MemberSlot<LoginState> m_flagChangedSlot{this, &LoginState::onDualAuthUpdated};
    MemberSlot<LoginState> m_userGoneSlot{this, &LoginState::onUserDestroyed};
    MemberSlot<LoginState, dvrObject const*> m_permissionSlot{this, &LoginState::onPermissionsChangedBy};
    // The thread that is delivering the user's end to this state, if any: a change of user made from
    // inside that delivery must not wait for the delivery to finish.
    std::atomic<std::thread::id> m_userGoneThread{};
};

} // namespace dvr
