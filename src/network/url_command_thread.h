// dvrURLThread: a camera's command URLs, sent one after another on a thread of their own.
#pragma once

#include "text/ustring.h"

#include <wx/string.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

// Sends command URLs (PTZ moves and the other commands of a camera's URL templates) in the
// background; callers only queue them. A command is queued under a key the caller picks: a command
// still waiting under the same key is replaced, so a burst of one kind of command sends only the
// latest. The commands waiting when the thread wakes are sent in ascending key order, with at least
// the command pause (ms; 0 or less: none) between the starts of two commands. Each is sent with
// touchUrl (network/fetch.h) and its answer is not looked at; with connection reuse one libcurl
// handle carries every command, so one camera's commands share a kept-alive connection.
//
// Owned by its camera driver: the thread runs from construction until destruction. The destructor
// lets the command being sent finish (bounded by the time-out when one is set), drops every other
// waiting command and joins the thread. The thread runs as the system (every rights check passes).
//
// Threads: pushUrl, clearCmd, clearCmds and setCmdDuration from any thread; the queue lock is never
// held while a command is sent, so queueing never waits for a slow camera.
class dvrURLThread {
public:
    // timeoutSeconds bounds each command (0 or less: only libcurl's connection time-out).
    dvrURLThread(bool reuseConnection, long timeoutSeconds);
    ~dvrURLThread();

    dvrURLThread(dvrURLThread const&) = delete;
    dvrURLThread& operator=(dvrURLThread const&) = delete;

    // Queues the URL under the key, replacing a command still waiting there.
    void pushUrl(wxString const& url, unsigned key);
    // As above, with a login that goes to libcurl's options instead of the URL; such a command is
    // sent over http or https only (touchUrl with a login, network/fetch.h).
    void pushUrl(wxString const& url, unsigned key, dvr::UString const& user, dvr::UString const& password);
    // Drops the command waiting under the key (or every waiting command).
    void clearCmd(unsigned key);
    void clearCmds();
    // The least time between the starts of two commands, in ms; read before each command.
    void setCmdDuration(int pauseMs);

private:
    // One waiting command: its URL and, when withLogin is set, the login sent with it.
    struct Command {
        wxString url;
        bool withLogin = false;
        dvr::UString user;
        dvr::UString password;
    };

    void run();
    // Waits for commands or the stop request; the waiting commands in key order, none on stop.
    std::map<unsigned, Command> takeCommands();
    // Waits until the time has come (true) or a stop is requested (false).
    bool waitUntil(std::chrono::steady_clock::time_point until);

    bool const m_reuseConnection;
    long const m_timeoutSeconds;
    std::atomic<int> m_pauseMs{0};
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::map<unsigned, Command> m_commands;  // guarded by m_lock
    bool m_stop = false;                     // guarded by m_lock
    std::thread m_thread;                    // last: starts when everything else is ready
};
