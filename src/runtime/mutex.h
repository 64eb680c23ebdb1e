// dvrMutex, the read/write lock (optionally re-entrant per thread) that guards shared state in
// every subsystem, and its scope lockers dvrMutexLocker and dvrReadOnlyMutexLocker.
#pragma once

#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

class wxSemaphore;

// The states of a dvrMutex, as m_status and thisThreadLockStatus report them.
enum dvrMutexStatus : int {
    DVR_MUTEX_UNLOCKED = 0,
    DVR_MUTEX_READ = 1,
    DVR_MUTEX_WRITE = 2,
};

// A read/write lock: many threads may hold it for reading at once, or one thread for writing.
// Writers are preferred: a writer that is waiting for the readers inside to leave keeps later
// readers out until it is done. Constructed re-entrant, a thread that holds it may take it again
// (read inside read or write, write inside write), counted per thread, and it is free only after as
// many unlocks as locks; a thread that holds only a read level must not ask for a write level (that
// is reported and the mutex stays shared). A non-re-entrant mutex must not be taken again by its
// holder.
//
// Broken expectations (the re-entrant upgrade, misuse of a locker) go to the framework's assertion
// handler and execution continues. A failing system lock raises std::system_error.
//
// Lock order inside: the thread table lock alone (never held while waiting); then the entry lock,
// then the state lock. The mutex must not be held when it is destroyed.
class dvrMutex
{
public:
    explicit dvrMutex(bool reentrant = false);
    ~dvrMutex();
    dvrMutex(dvrMutex const&) = delete;
    dvrMutex& operator=(dvrMutex const&) = delete;

    // Takes one level, for reading when ro is set, else for writing. With tryOnly the call never
    // blocks and answers false when the mutex cannot be had at once (nothing is left behind then);
    // without it the call waits and answers true.
    bool lock(bool tryOnly = false, bool ro = false);

    // Releases one level held by the calling thread.
    void unlock();

    // Turns the calling thread's write hold into a read hold without letting anybody in between;
    // false, and nothing changes, when the mutex is not held for writing.
    bool changeToReadOnly();

    // For a re-entrant mutex that the calling thread holds: DVR_MUTEX_READ or DVR_MUTEX_WRITE. Else
    // DVR_MUTEX_UNLOCKED, which a non-re-entrant mutex always answers.
    int thisThreadLockStatus() const;

    // The mutex's own self-check: four readers must interleave, four writers must not. Failures go
    // to the framework's assertion handler; the run always completes. Takes a fraction of a second.
    static void runUnitTest();

private:
    using ThreadLevels = std::vector<std::pair<std::thread::id, unsigned>>;
    // The calling thread's entry, or end(); the caller holds the thread table lock.
    ThreadLevels::iterator findThisThread() const;

    mutable std::mutex m_threadTableLock;
    // Re-entrant only: lock levels per thread holding the mutex. A short list searched in place: its
    // storage is kept when threads leave, so taking and releasing the mutex allocates nothing.
    mutable ThreadLevels m_threadTable;
    int m_holderCount = 0;                              // readers inside, or 1 for the writer
    int m_status = DVR_MUTEX_UNLOCKED;
    bool const m_reentrant;
    std::mutex m_entryLock; // every first-level lock passes it; a writer keeps it while it holds
    mutable std::mutex m_stateLock; // guards m_holderCount, m_status and m_writerWaiting
    bool m_writerWaiting = false;   // the releasing holder wakes the writer only when it waits
    std::unique_ptr<wxSemaphore> m_writerWakeUp; // the one writer waiting for readers sleeps here
};

// Holds one level of a dvrMutex for its scope, for writing or read-only, blocking or only trying.
// A locker belongs to one thread. It may be created empty and locked later with lock, and unlock
// makes it reusable.
class dvrMutexLocker
{
public:
    dvrMutexLocker() = default;

    // With a result flag the locker only tries and stores whether it got the lock there; with null
    // it waits until it has the lock.
    explicit dvrMutexLocker(dvrMutex& mutex, bool* result = nullptr, bool ro = false);

    virtual ~dvrMutexLocker();
    dvrMutexLocker(dvrMutexLocker const&) = delete;
    dvrMutexLocker& operator=(dvrMutexLocker const&) = delete;

    // For a locker that holds nothing: takes mutex as dvrMutex::lock does and answers the outcome.
    // The mutex is remembered even when the lock fails.
    bool lock(dvrMutex& mutex, bool tryOnly = false, bool ro = false);

    // Releases the level if one is held, and forgets the mutex.
    void unlock();

protected:
    dvrMutex* m_mutex = nullptr;
    bool m_status = false; // this locker holds a level of m_mutex
};

// Holds a read level of a dvrMutex for its scope, waiting for it.
class dvrReadOnlyMutexLocker : public dvrMutexLocker
{
public:
    explicit dvrReadOnlyMutexLocker(dvrMutex& mutex) : dvrMutexLocker(mutex, nullptr, true) {}
};
