// The thread with a chosen stack: its creation as a framework thread (or a plain system thread before
// the framework is up), the hand-shakes of its start and end, its join, and its exception boundary.
#include "runtime/sized_thread.h"

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <exception>
#include <iterator>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <pthread.h>
#include <wx/app.h>
#include <wx/log.h>
#include <wx/thread.h>

namespace dvr {

// The body, the two hand-shakes between the thread and its owner, and the system thread itself.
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

    void waitUntilEntered()
    {
        std::unique_lock guard(lock);
        changed.wait(guard, [this] { return entered; });
    }

    bool isOwnThread()
    {
        std::lock_guard guard(lock);
        return thread == std::this_thread::get_id();
    }

    bool hasEnded()
    {
        std::lock_guard guard(lock);
        return ended;
    }

    // Waits for the system thread to end and lets go of it. Not on the thread itself. A framework
    // thread is joined as a system thread too: the framework's own wait first gives up and then takes
    // back a lock the main thread holds all along, which would make every lock its caller holds
    // look taken in two orders.
    void joinSystemThread()
    {
        pthread_join(plain, nullptr);
        framework.reset();
    }

    std::function<void()> body;          // the new thread's only, from its start
    std::unique_ptr<wxThread> framework; // the owner's; null for a plain system thread
    pthread_t plain{};                   // the system thread
    std::mutex lock;
    std::condition_variable changed;
    std::thread::id thread; // guarded by lock
    bool entered = false;   // guarded by lock
    bool ended = false;     // guarded by lock
};

namespace {

// A joinable framework thread that runs one body.
class FrameworkThread : public wxThread {
public:
    explicit FrameworkThread(SizedThread::Run& run) : wxThread(wxTHREAD_JOINABLE), m_run(run) {}

protected:
    ExitCode Entry() override
    {
        m_run.execute();
        return nullptr;
    }

private:
    SizedThread::Run& m_run;
};

// The runs whose owners let go of them on their own threads: their system threads are joined by
// the next start or join on another thread. Never destroyed, so that no framework thread is
// deleted after the framework has been shut down.
std::mutex s_orphansLock;
auto* const s_orphans = new std::vector<std::shared_ptr<SizedThread::Run>>; // guarded by s_orphansLock

void adoptOrphan(std::shared_ptr<SizedThread::Run> run)
{
    std::lock_guard guard(s_orphansLock);
    s_orphans->push_back(std::move(run));
}

// Joins the orphans whose functions have returned; on another thread than theirs.
void joinEndedOrphans()
{
    std::vector<std::shared_ptr<SizedThread::Run>> ended;
    {
        std::lock_guard guard(s_orphansLock);
        auto const kept = std::partition(s_orphans->begin(), s_orphans->end(),
                                         [](auto const& run) { return !run->hasEnded() || run->isOwnThread(); });
        ended.assign(std::make_move_iterator(kept), std::make_move_iterator(s_orphans->end()));
        s_orphans->erase(kept, s_orphans->end());
    }
    for (auto const& run : ended)
        run->joinSystemThread();
}

bool startFrameworkThread(SizedThread::Run& run, std::size_t stackBytes)
{
    auto thread = std::make_unique<FrameworkThread>(run);
    if (thread->Create(static_cast<unsigned>(stackBytes)) != wxTHREAD_NO_ERROR || thread->Run() != wxTHREAD_NO_ERROR)
        return false;
    run.plain = static_cast<pthread_t>(thread->GetId());
    run.framework = std::move(thread);
    return true;
}

void* plainEntry(void* run)
{
    static_cast<SizedThread::Run*>(run)->execute();
    return nullptr;
}

bool startPlainThread(SizedThread::Run& run, std::size_t stackBytes)
{
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return false;
    bool const started = pthread_attr_setstacksize(&attributes, stackBytes) == 0 &&
                         pthread_create(&run.plain, &attributes, &plainEntry, &run) == 0;
    pthread_attr_destroy(&attributes);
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
    joinEndedOrphans();
    if (stackBytes < static_cast<std::size_t>(PTHREAD_STACK_MIN))
        stackBytes = PTHREAD_STACK_MIN;
    auto run = std::make_shared<Run>(std::move(body));
    bool const started = wxAppConsole::GetInstance() != nullptr ? startFrameworkThread(*run, stackBytes)
                                                                : startPlainThread(*run, stackBytes);
    if (!started)
        return false;
    // The framework sets up its bookkeeping of a new thread before the entry function, without a
    // lock the thread sanitizer can see; waiting here keeps this owner's threads from doing it at the
    // same time.
    run->waitUntilEntered();
    m_run = std::move(run);
    m_stackBytes = stackBytes;
    return true;
}

void SizedThread::join()
{
    if (!m_run)
        return;
    std::shared_ptr<Run> run = std::move(m_run);
    m_run = nullptr;
    // The thread ending itself (its owner destroyed on it) is on its way out: another thread joins it.
    if (run->isOwnThread()) {
        adoptOrphan(std::move(run));
        return;
    }
    run->joinSystemThread();
    joinEndedOrphans();
}

} // namespace dvr
