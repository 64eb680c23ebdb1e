// The thread with a chosen stack: its creation as a framework thread (or a plain system thread before
// the framework is up), the hand-shakes of its start and end, and its exception boundary.
#include "runtime/sized_thread.h"

#include <climits>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

#include <pthread.h>
#include <wx/app.h>
#include <wx/log.h>
#include <wx/thread.h>

namespace dvr {

// The body and the two hand-shakes between the thread and its owner. The thread's side ends with
// its entry function; the framework's part of the thread's end (where it releases its state for the
// thread) comes after it, so join waits for the function and not for the system thread.
struct SizedThread::Run {
    explicit Run(std::function<void()> body_) : body(std::move(body_)) {}

    // On the new thread: runs the body, catching everything, and releases what it holds before the
    // owner hears of the end.
    void execute()
    {
        {
            std::lock_guard guard(lock);
            thread = std::this_thread::get_id();
            entered = true;
        }
        changed.notify_all();
        // Nothing may leave a thread's entry function: log it and end the thread.
        try {
            body();
        } catch (std::exception const& error) {
            wxLogError("A thread ended with an exception: %s", error.what());
        } catch (...) {
            wxLogError("A thread ended with an unknown exception.");
        }
        body = nullptr;
        {
            std::lock_guard guard(lock);
            ended = true;
        }
        changed.notify_all();
    }

    void waitFor(bool Run::*flag)
    {
        std::unique_lock guard(lock);
        changed.wait(guard, [this, flag] { return this->*flag; });
    }

    bool isOwnThread()
    {
        std::lock_guard guard(lock);
        return thread == std::this_thread::get_id();
    }

    std::function<void()> body; // the new thread's only, from its start
    std::mutex lock;
    std::condition_variable changed;
    std::thread::id thread; // guarded by lock
    bool entered = false;   // guarded by lock
    bool ended = false;     // guarded by lock
};

namespace {

// A detached framework thread that runs one body; the framework deletes it as it ends.
class FrameworkThread : public wxThread {
public:
    explicit FrameworkThread(std::shared_ptr<SizedThread::Run> run) : wxThread(wxTHREAD_DETACHED), m_run(std::move(run))
    {
    }

protected:
    ExitCode Entry() override
    {
        m_run->execute();
        m_run.reset();
        return nullptr;
    }

private:
    std::shared_ptr<SizedThread::Run> m_run;
};

bool startFrameworkThread(std::shared_ptr<SizedThread::Run> const& run, std::size_t stackBytes)
{
    auto* thread = new FrameworkThread(run);
    if (thread->Create(static_cast<unsigned>(stackBytes)) != wxTHREAD_NO_ERROR) {
        delete thread; // never ran: the owner still deletes it
        return false;
    }
    if (thread->Run() != wxTHREAD_NO_ERROR) {
        delete thread;
        return false;
    }
    return true;
}

void* plainEntry(void* argument)
{
    std::unique_ptr<std::shared_ptr<SizedThread::Run>> const run(
        static_cast<std::shared_ptr<SizedThread::Run>*>(argument));
    (*run)->execute();
    return nullptr;
}

bool startPlainThread(std::shared_ptr<SizedThread::Run> const& run, std::size_t stackBytes)
{
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return false;
    auto* argument = new std::shared_ptr<SizedThread::Run>(run);
    pthread_t thread;
    bool const started = pthread_attr_setstacksize(&attributes, stackBytes) == 0 &&
                         pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED) == 0 &&
                         pthread_create(&thread, &attributes, &plainEntry, argument) == 0;
    pthread_attr_destroy(&attributes);
    if (!started)
        delete argument;
    return started;
}

} // namespace

SizedThread::~SizedThread()
{
    join();
}

bool SizedThread::start(std::function<void()> body, std::size_t stackBytes)
{
    if (m_run || !body)
        return false;
    if (stackBytes < static_cast<std::size_t>(PTHREAD_STACK_MIN))
        stackBytes = PTHREAD_STACK_MIN;
    auto run = std::make_shared<Run>(std::move(body));
    bool const started = wxAppConsole::GetInstance() != nullptr ? startFrameworkThread(run, stackBytes)
                                                                : startPlainThread(run, stackBytes);
    if (!started)
        return false;
    // The framework sets up its bookkeeping of a new thread before the entry function, without a
    // lock the thread sanitizer can see; waiting here keeps this owner's threads from doing it at the
    // same time.
    run->waitFor(&Run::entered);
    m_run = std::move(run);
    m_stackBytes = stackBytes;
    return true;
}

void SizedThread::join()
{
    if (!m_run)
        return;
    std::shared_ptr<Run> const run = std::move(m_run);
    m_run = nullptr;
    // The thread ending itself (its owner destroyed on it) is on its way out: it holds its own share.
    if (run->isOwnThread())
        return;
    run->waitFor(&Run::ended);
}

} // namespace dvr
