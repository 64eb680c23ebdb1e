// dvrServerSenderThread: writes a protocol connection's response frames.
#pragma once

#include "runtime/sized_thread.h"
#include "server/sender_statistics.h"
#include "tools/abort_checker.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>

class dvrServerRequest;
class dvrServerThread;

// Takes the finished requests of its connection in send order and writes each as a "response" frame:
// the line "response <id> <bytes>\r\n" and exactly that many bytes, under the connection's send lock,
// in one write when the reply left room for the line in front of it. A tail that a write without
// waiting left on the socket is written first.
// On every pass it also writes the connection's SQL streams. Idle, it waits for wakeUp at most
// 1000 ms (20 ms while a SQL stream is open). A failed write ends the connection (its quit flag).
// Owned by its connection, which starts it first and stops it last. When the global setting
// "printstatistics" is on as it starts, it prints the bytes it sent per kind of request to standard
// error every 9 s of processor time.
class dvrServerSenderThread : public dvrAbortChecker {
public:
    explicit dvrServerSenderThread(dvrServerThread& connection);
    ~dvrServerSenderThread() override;
    dvrServerSenderThread(dvrServerSenderThread const&) = delete;
    dvrServerSenderThread& operator=(dvrServerSenderThread const&) = delete;

    bool start();
    // Sets the abort flag, wakes the thread and waits for it. Not from the thread itself.
    void stop();
    // Posts the wake-up (at most one is kept). Any thread.
    void wakeUp();
    // Writes the queued responses on the calling thread when no other thread is writing them, and
    // wakes the sender thread when one is, so that a response queued behind its write is not left
    // waiting. The connection thread, after the runs it made itself.
    void sendNowOrWake();
    // Writes the request's response frame now, as far as the socket takes it without waiting (the
    // rest is this thread's to write, see dvrConnectionSocket), when no response is queued or being
    // written and the socket is free; false, writing nothing, otherwise. A socket gone ends the
    // connection and counts as written. The holder of the connection's loop turn.
    bool sendWithoutWaiting(dvrServerRequest& request);
    // Asked to stop.
    bool checkForAbort() override;

private:
    void Entry();
    // Writes (or drops) the first queued response; false when the queue was empty. Under m_sendTurn.
    bool sendNext();
    void printStatisticsIfDue();

    dvrServerThread& m_connection;
    std::atomic<bool> m_stop{false};
    std::mutex m_wakeLock;
    std::condition_variable m_wakeSignal;
    bool m_woken = false; // guarded by m_wakeLock
    // Held by the thread that writes the queued responses, from taking the first to handing it back:
    // the sender thread, or the connection thread in sendNowOrWake.
    std::mutex m_sendTurn;
    std::optional<dvr::SenderStatistics> m_statistics; // guarded by m_sendTurn
    std::string m_sqlBuffer; // the rows being written; changes hands with the queries' buffers
    dvr::SizedThread m_thread;
};
