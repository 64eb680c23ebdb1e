// The command URL thread: a keyed queue drained in key order, with a pause between commands.
#include "network/url_command_thread.h"

#include "network/fetch.h"
#include "network/stream_reader.h"
#include "runtime/login_state.h"
#include "runtime/thread_name.h"

#include <curl/curl.h>
#include <wx/log.h>

#include <algorithm>
#include <chrono>
#include <exception>

dvrURLThread::dvrURLThread(bool reuseConnection, long timeoutSeconds)
    : m_reuseConnection(reuseConnection), m_timeoutSeconds(timeoutSeconds), m_thread([this] { run(); })
{
}

dvrURLThread::~dvrURLThread()
{
    {
        std::lock_guard lock(m_lock);
        m_stop = true;
        m_commands.clear();
    }
    m_wake.notify_all();
    m_thread.join();
}

void dvrURLThread::pushUrl(wxString const& url, unsigned key)
{
    {
        std::lock_guard lock(m_lock);
        m_commands[key] = Command{url, false, {}, {}};
    }
    m_wake.notify_one();
}

void dvrURLThread::pushUrl(wxString const& url, unsigned key, dvr::UString const& user, dvr::UString const& password)
{
    {
        std::lock_guard lock(m_lock);
        m_commands[key] = Command{url, true, user, password};
    }
    m_wake.notify_one();
}

void dvrURLThread::clearCmd(unsigned key)
{
    std::lock_guard lock(m_lock);
    m_commands.erase(key);
}

void dvrURLThread::clearCmds()
{
    std::lock_guard lock(m_lock);
    m_commands.clear();
}

void dvrURLThread::setCmdDuration(int pauseMs)
{
    m_pauseMs.store(pauseMs);
}

std::map<unsigned, dvrURLThread::Command> dvrURLThread::takeCommands()
{
    std::unique_lock lock(m_lock);
    m_wake.wait(lock, [this] { return m_stop || !m_commands.empty(); });
    std::map<unsigned, Command> taken;
    if (!m_stop)
        taken.swap(m_commands);
    return taken;
}

bool dvrURLThread::waitUntil(std::chrono::steady_clock::time_point until)
{
    std::unique_lock lock(m_lock);
    return !m_wake.wait_until(lock, until, [this] { return m_stop; });
}

void dvrURLThread::run()
{
    SetThreadName("virtual void* dvrURLThread::Entry()");
    dvr::LoginState::SystemScope const asSystem;
    CURL* handle = nullptr;
    if (m_reuseConnection) {
        std::lock_guard lock(dvrStreamReader::crit_handles);
        handle = curl_easy_init();
    }
    try {
        // The first command never waits.
        auto lastStart = std::chrono::steady_clock::time_point();
        bool first = true;
        for (;;) {
            std::map<unsigned, Command> const commands = takeCommands();
            if (commands.empty())
                break;
            for (auto const& [key, command] : commands) {
                // A stop drops the rest of the pass: only the command being sent delays it.
                auto const pause = std::chrono::milliseconds(std::max(m_pauseMs.load(), 0));
                if (!waitUntil(first ? lastStart : lastStart + pause))
                    break;
                first = false;
                lastStart = std::chrono::steady_clock::now();
                if (command.withLogin)
                    touchUrl(command.url, handle, m_timeoutSeconds, command.user, command.password);
                else
                    touchUrl(command.url, handle, m_timeoutSeconds);
            }
        }
    } catch (std::exception const& error) {
        wxLogError("Command URL thread ended: %s", error.what());
    }
    if (handle != nullptr) {
        std::lock_guard lock(dvrStreamReader::crit_handles);
        curl_easy_cleanup(handle);
    }
}
