// dvrRecursiveCriticalSection: a plain re-entrant exclusive lock, with its scope locker.
#pragma once

#include <atomic>
#include <memory>
#include <thread>

class wxMutex;

// An exclusive lock that the holding thread may enter again; it is free after as many Leave calls
// as Enter calls. Any thread may call Enter; only the holder calls Leave.
class dvrRecursiveCriticalSection
{
public:
    dvrRecursiveCriticalSection();
    ~dvrRecursiveCriticalSection();
    dvrRecursiveCriticalSection(dvrRecursiveCriticalSection const&) = delete;
    dvrRecursiveCriticalSection& operator=(dvrRecursiveCriticalSection const&) = delete;

    void Enter();

    // Leaves one level; does nothing when the section is not entered.
    void Leave();

private:
    // Written only by the holder while it holds the mutex; other threads only ever compare the
    // owner with their own identity, so relaxed atomics suffice.
    std::atomic<std::thread::id> m_owner{};
    std::atomic<int> m_depth{0};
    std::unique_ptr<wxMutex> m_mutex;
};

// Enters a dvrRecursiveCriticalSection for its scope.
class dvrRecursiveCriticalSectionLocker
{
public:
    explicit dvrRecursiveCriticalSectionLocker(dvrRecursiveCriticalSection& section) : m_section(section)
    {
        m_section.Enter();
    }
    ~dvrRecursiveCriticalSectionLocker() { m_section.Leave(); }
    dvrRecursiveCriticalSectionLocker(dvrRecursiveCriticalSectionLocker const&) = delete;
    dvrRecursiveCriticalSectionLocker& operator=(dvrRecursiveCriticalSectionLocker const&) = delete;

private:
    dvrRecursiveCriticalSection& m_section;
};
