// The watchdog thread's registry, supervision loop and final word, and the process-wide handle.
#include "app/ok_thread.h"

#include "runtime/thread_name.h"
#include "tools/time.h"

#include <wx/log.h>

#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr unsigned g_stackSize = 2 * 1024 * 1024;
constexpr int g_waitSteps = 18;
constexpr int g_restartExitKind = 2;

// The process-wide watchdog handle, and the lock that keeps starting and stopping in order.
dvrSharedObject<dvrOKThread> g_okThread;
std::mutex g_startStopLock;

} // namespace

dvrOKThread::dvrOKThread(Setup setup) : wxThread(wxTHREAD_JOINABLE), m_setup(std::move(setup))
{
    writeHeartbeat({});
}

dvrOKThread::~dvrOKThread() = default;

void dvrOKThread::add(void* key, long timeoutSeconds, char const* name)
{
    wxMutexLocker lock(m_registryLock);
    dvrOKdata data;
    data.lastReport = dvrTime::now().secs();
    data.timeout = static_cast<std::int32_t>(timeoutSeconds);
    data.name = name != nullptr ? name : "";
    m_registry.emplace(key, std::move(data)); // an existing record stays as it is
}

void dvrOKThread::remove(void* key)
{
    wxMutexLocker lock(m_registryLock);
    m_registry.erase(key);
}

void dvrOKThread::report(void* key)
{
    wxMutexLocker lock(m_registryLock);
    auto const found = m_registry.find(key);
    if (found != m_registry.end())
        found->second.lastReport = dvrTime::now().secs();
}

void dvrOKThread::setEnabled(void* key, bool enabled)
{
    wxMutexLocker lock(m_registryLock);
    auto const found = m_registry.find(key);
    if (found == m_registry.end())
        return;
    found->second.lastReport = dvrTime::now().secs();
    found->second.enabled = enabled;
}

bool dvrOKThread::checkThreads()
{
    std::int64_t const now = dvrTime::now().secs();
    bool healthy = true;
    std::vector<std::string> newlySilent; // logged after the lock is let go
    {
        wxMutexLocker lock(m_registryLock);
        for (auto& [key, data] : m_registry) {
            if (data.enabled && now - data.lastReport >= data.timeout) {
                healthy = false;
                if (!data.notified) {
                    data.notified = true;
                    newlySilent.push_back(data.name);
                }
            } else {
                data.notified = false;
            }
        }
    }
    for (std::string const& name : newlySilent)
        wxLogger(wxLOG_Error, "OKThread", __LINE__, "Entry", wxLOG_COMPONENT)
            .Log("Thread \"%s\" not responding, watchdog notified", wxString::FromUTF8(name));
    // Truncating the file moves its modification time on, which is all the external program reads
    // while the recorder runs.
    if (healthy)
        writeHeartbeat({});
    return healthy;
}

wxThread::ExitCode dvrOKThread::Entry()
{
    SetThreadName("virtual void* dvrOKThread::Entry()");
    while (!TestDestroy()) {
        checkThreads();
        for (int step = 0; step < g_waitSteps; ++step) {
            if (TestDestroy())
                break;
            std::this_thread::sleep_for(m_setup.waitStep);
        }
    }
    return nullptr;
}

void dvrOKThread::OnExit()
{
    bool const restart = m_setup.exitKind && m_setup.exitKind() == g_restartExitKind;
    writeHeartbeat(restart ? "restart" : "die");
}

void dvrOKThread::writeHeartbeat(std::string const& text) const
{
    std::FILE* const file = std::fopen(m_setup.heartbeatFile.c_str(), "wb");
    if (file == nullptr)
        return;
    if (!text.empty())
        std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

wxThreadError startOkThread(dvrOKThread::Setup setup)
{
    stopOkThread();
    std::lock_guard lock(g_startStopLock);
    auto* const thread = new dvrOKThread(std::move(setup));
    g_okThread.attach(thread);
    if (thread->Create(g_stackSize) != wxTHREAD_NO_ERROR)
        wxLogger(wxLOG_FatalError, "main", __LINE__, "startOkThread", wxLOG_COMPONENT)
            .Log("Failed to create dvrOKThread");
    return thread->Run();
}

void stopOkThread()
{
    std::lock_guard lock(g_startStopLock);
    dvrSharedObject<dvrOKThread> const thread = g_okThread;
    if (!thread)
        return;
    // A joinable thread's Delete with a blocking wait returns once Entry and OnExit have run.
    thread->Delete(nullptr, wxTHREAD_WAIT_BLOCK);
    g_okThread = dvrSharedObject<dvrOKThread>();
}

dvrSharedObject<dvrOKThread> getOkThread()
{
    return g_okThread;
}
