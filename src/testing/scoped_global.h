// Puts a value into a process-wide variable for one scope and the previous value back after it.
#pragma once

#include <utility>

namespace dvr::testing {

// While alive, global holds value; the destructor puts back what it held before. For the globals and
// installed pointers a test replaces with its own (a stand-in object, a flag): one scope per test, on
// the test's thread, destroyed before what value points at. Scopes of one variable nest in order.
template <typename T> class ScopedGlobal {
public:
    ScopedGlobal(T& global, T value) : m_global(global), m_previous(std::exchange(global, std::move(value))) {}
    ~ScopedGlobal() { m_global = std::move(m_previous); }
    ScopedGlobal(ScopedGlobal const&) = delete;
    ScopedGlobal& operator=(ScopedGlobal const&) = delete;

    // What the variable held before this scope.
    T const& previous() const { return m_previous; }

private:
    T& m_global;
    T m_previous;
};

} // namespace dvr::testing
