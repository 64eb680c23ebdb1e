// The worker thread's wake-up loop and its orderly end.
#include "runtime/worker_thread.h"

#include "runtime/thread_name.h"

#include <wx/log.h>
#include <wx/thread.h>

#include <exception>

namespace dvr {

namespace {

constexpr unsigned g_stackSize = 2 * 1024 * 1024;

} // namespace

// The framework thread behind a WorkerThread: its entry function runs the owner's loop.
class WorkerThread::Thread : public wxThread {
public:
    explicit Thread(WorkerThread& owner) : wxThread(wxTHREAD_JOINABLE), m_owner(owner) {}

protected:
    ExitCode Entry() override
    {
        m_owner.Entry();
        return nullptr;
    }

private:
    WorkerThread& m_owner;
};

WorkerThread::WorkerThread() : m_thread(std::make_unique<Thread>(*this)), m_wakeUp(std::make_unique<wxSemaphore>(0, 1))
{
    if (m_thread->Create(g_stackSize) != wxTHREAD_NO_ERROR || m_thread->Run() != wxTHREAD_NO_ERROR) {
        wxFAIL_MSG("a worker thread could not be started");
        return;
    }
    m_started = true;
    // The framework sets up its own bookkeeping of threads lazily, in each new thread before Entry,
    // without a lock that the thread sanitizer can see. Waiting here until the thread has got past
    // that keeps two threads from doing it at the same time.
    m_entered.wait(false);
}

WorkerThread::~WorkerThread() = default;

bool WorkerThread::wakeUp()
{
    setBusy(true);
    m_wakeUp->Post(); // a surplus post is refused: wake-ups coalesce
    return true;
}

bool WorkerThread::isBusy() const
{
    std::lock_guard lock(m_busyLock);
    return m_busy;
}

void WorkerThread::setBusy(bool busy)
{
    std::lock_guard lock(m_busyLock);
    m_busy = busy;
}

void WorkerThread::setSleepTimeout(std::optional<int> timeoutMs)
{
    std::lock_guard lock(m_timeoutLock);
    m_sleepTimeout = timeoutMs;
}

void WorkerThread::destroy()
{
    onDestroy();
    m_destroyRequest.store(true);
    setBusy(true);
    m_wakeUp->Post();
    if (m_started)
        m_thread->Delete(nullptr, wxTHREAD_WAIT_BLOCK); // returns once Entry has returned
    delete this;
}

bool WorkerThread::TestDestroy()
{
    return m_thread->TestDestroy();
}

void WorkerThread::Entry()
{
    m_entered.store(true);
    m_entered.notify_all();
    SetThreadName("virtual void* dvr::WorkerThread::Entry()");
    unsigned long const id = wxThread::GetCurrentId();
    wxLogVerbose("Worker thread %lu started.", id);
    bool passed = false; // onIdle comes only after a pass: before it the object may still be being made
    while (!TestDestroy()) {
        setBusy(false);
        if (passed)
            onIdle();
        std::optional<int> timeout;
        {
            std::lock_guard lock(m_timeoutLock);
            timeout = m_sleepTimeout;
        }
        if (timeout)
            m_wakeUp->WaitTimeout(static_cast<unsigned long>(*timeout > 0 ? *timeout : 0));
        else
            m_wakeUp->Wait();
        setBusy(true);
        if (m_destroyRequest.load())
            break;
        // The thread's boundary: whatever escapes one pass is logged and the thread goes on.
        passed = true;
        try {
            action();
        } catch (std::exception const& error) {
            wxLogError("Worker thread %lu: unhandled exception: %s", id, error.what());
        } catch (...) {
            wxLogError("Worker thread %lu: unhandled exception.", id);
        }
    }
    // The thread ends only once its deletion has been asked for.
    while (!TestDestroy())
        wxThread::Yield();
    wxLogVerbose("Worker thread %lu ended.", id);
}

} // namespace dvr
