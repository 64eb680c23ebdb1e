// dvr::LoginState: the per-thread login context that every rights check reads, and the shared value
// cells (dvr::SharedProperty) through which copies of a state see each other's changes.
#pragma once

#include "runtime/shared_object.h"

#include <mutex>

namespace dvr {

// One value cell that several holders can share: a change made through one holder is seen through
// every other. The cell lives while any holder does. Any thread may read and write through a holder;
// every read copies the value under the cell's mutex and every write stores under it. A holder object
// itself must not be assigned on one thread while another uses it.
//
// FIXME: the users and rights work adds the per-holder `changed` signal (never shared, never copied)
// and raises it from setVal and operator= when the value seen through the holder changes.
template <typename T> class SharedProperty {
public:
    // The cell: the value and the recursive mutex that guards it.
    struct Val {
        T value{};
        std::recursive_mutex mutex;
    };

    // A new cell holding a value-initialised T (false, 0, an empty handle).
    SharedProperty() : m_cell(new Val) {}

    // A new cell holding value.
    explicit SharedProperty(T const& value) : m_cell(new Val) { m_cell->value = value; }

    // Shares other's cell.
    SharedProperty(SharedProperty const& other) : m_cell(other.m_cell) {}

    // Shares other's cell from now on; this holder's previous cell goes when no holder is left.
    // Assigning a holder to itself does nothing.
    SharedProperty& operator=(SharedProperty const& other)
    {
        if (this != &other)
            m_cell = other.m_cell;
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

    // Stores value under the cell's mutex; storing the value the cell already holds changes nothing.
    void setVal(T const& value)
    {
        dvrSharedObject<Val> const cell = m_cell;
        std::lock_guard lock(cell->mutex);
        if (cell->value == value)
            return;
        cell->value = value;
    }

    // True when both holders share one cell.
    bool sharesCellWith(SharedProperty const& other) const { return m_cell == other.m_cell; }

private:
    dvrSharedObject<Val> m_cell;
};

// The login context of a thread. Every thread has its own current state (current()), and rights
// checks read the calling thread's. States are values: a copy shares the shared cells with the state
// it was copied from, so a change made through one is seen through the other, while a detached copy
// takes the values of the moment and goes its own way. A task keeps a detached copy of its creator's
// state and its worker makes the thread's current state share it for the run.
//
// A state object has no lock: a thread's current state is read and assigned only on that thread;
// copies handed to other threads are separate objects that share cells, which are locked.
//
// FIXME: the users and rights work completes this class: the `user` cell (the logged-in user as a
// weak handle), the permissions-changed signal with its wiring and member slots, and the
// process-wide permission-change signal. The user cell needs the user type complete wherever a state
// is destroyed, which this layer cannot see; see the layering note in that work.
class LoginState {
public:
    // The calling thread's state, default-constructed on the thread's first call and destroyed when
    // the thread ends. After the first call it costs one thread-local lookup and no lock.
    static LoginState& current();

    // Two-person authorisation has been granted. Shared between copies.
    SharedProperty<bool> dualAuthorized;

    // The thread works on behalf of the system and every rights check passes. A plain member of each
    // state object, not shared between copies; only the owning thread sets and reads it on its
    // current state.
    bool forceAdminMode = false;

    // No user, dualAuthorized false, forceAdminMode false; nothing shared with any other state.
    LoginState() = default;

    // Shares source's cells and takes its forceAdminMode.
    LoginState(LoginState const& source);

    // Takes other's forceAdminMode and, unless other is this state, shares other's cells from now on.
    LoginState& operator=(LoginState const& other);

    ~LoginState() = default;

    // An independent state with this state's values of the moment (forceAdminMode included) that
    // shares no cell with it: later changes on either side are not seen by the other.
    LoginState createDetachedCopy() const;
};

} // namespace dvr
