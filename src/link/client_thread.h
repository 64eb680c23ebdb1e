// dvrClientThread: the one reader of a recorder link, which writes what is queued for the link and
// hands every answer to the response handler of its request; and dvrThrottler, its bandwidth limit.
#pragma once

#include "runtime/shared_object.h"
#include "text/ustring.h"
#include "tools/abort_checker.h"
#include "tools/steady_clock.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class dvrDevice_client;
class dvrNetwork;

// Keeps reading at no more than a set speed on average: each read first waits until the bytes of the
// previous read would have taken their time at that speed. Used by one thread; the speed may be set
// from any.
class dvrThrottler {
public:
    // Bytes per second; 0 or less: no limit. Any thread; the next read keeps to the new speed.
    void setMaxSpeed(int bytesPerSecond) { m_maxSpeed.store(bytesPerSecond); }
    int getMaxSpeed() const { return m_maxSpeed.load(); }
    // Bytes of the latest transfer.
    void setTransferredAmount(unsigned bytes) { m_transferred = bytes; }
    // Waits for the previous transfer's share of time (in 50 ms steps while checker, when given,
    // reports no abort) and restarts the stop-watch. Returns at once without a limit.
    void waitAndTransfer(dvrAbortChecker* checker);

private:
    std::chrono::steady_clock::time_point m_start = dvrSteadyClock::now();
    std::uint32_t m_transferred = 0;
    std::atomic<int> m_maxSpeed{0};
};

// The thread of one open link. Created by the link's device when the connection is up and owned by
// the link objects (dvrConnection) that share it; the last of them to go stops and joins it. The
// device outlives the thread.
//
// Each pass opens or ends the device's frame-cache feed as its readers want it, writes the text
// slot, the queued commands, the keyed commands, the request frames and the request deletions of the
// device's queues, and then reads one line when one is waiting. Else it waits up to 10 ms for the
// device's wake-up; within 20 ms of the last line read it waits on the socket as well, in 1 ms slices
// between which it looks for the wake-up, so that the next answer of a run is read as it lands. A
// "response <id> <length>" line is followed by exactly that many payload bytes, which go to the
// handler of the request (a request answered once leaves the table first); payloads of unknown ids
// are read and dropped so the stream stays in step. Every line counts as a sign of life of the link.
//
// Threads: queueCmd, setTextCmd and disconnect from any thread; no lock is held while writing to the
// network, and every unit goes out whole under the device's write lock.
// Made only by std::make_shared: the running thread holds the object for one step at a time
// through a weak handle.
class dvrClientThread : public dvrAbortChecker, public std::enable_shared_from_this<dvrClientThread> {
public:
    dvrClientThread(dvrDevice_client* device, dvrSharedObject<dvrNetwork> network);
    // Stops and joins the thread. From the thread itself (a handler releasing the last link object)
    // the thread is left to end on its own: it finds the object gone when its step is over.
    ~dvrClientThread() override;
    dvrClientThread(dvrClientThread const&) = delete;
    dvrClientThread& operator=(dvrClientThread const&) = delete;

    // Bytes per second; 0 or less: no limit. Any thread, also while the thread runs.
    void setMaxSpeed(int bytesPerSecond) { m_throttler.setMaxSpeed(bytesPerSecond); }
    int getMaxSpeed() const { return m_throttler.getMaxSpeed(); }
    // Starts the thread; false when it could not be created.
    bool start();
    // Asks the thread to stop. From another thread it also waits for the thread to end and then
    // writes what was queued last ("quit" of a link closed for good); from the thread itself it only
    // asks. The link calls it for every link object it lets go, so the thread has ended before the
    // link (or the device) goes, whoever holds the object's last handle.
    void stop();

    // Queues a command line, which must end in CR LF (asserted; it is queued anyway). With a key it
    // replaces the pending command of that key.
    void queueCmd(dvr::UString const& command, dvr::UString const& key = dvr::UString());
    // Sets the raw text to write next, replacing one not yet written; the same text again is written
    // only after a pass found the slot empty.
    void setTextCmd(dvr::UString const& text);
    // Queues "quit" and empties the device's request table (no deletions are sent for it).
    void disconnect();

    // The thread is asked to stop, holds no connection, or the connection's socket is gone.
    bool checkForAbort() override;

    dvrSharedObject<dvrNetwork> getNetwork() const;
    // Takes the connection away from the thread, which neither reads nor writes it from then on and
    // asks its link to close; the connection itself stays open for its new holder.
    dvrSharedObject<dvrNetwork> takeNetwork();

private:
    // The thread: steps while the object lives and is not asked to stop, holding it only for a step.
    static void run(std::weak_ptr<dvrClientThread> const& self);
    // One pass of reading and writing; false once the link's reading is over (then the thread only
    // waits to be stopped).
    bool step(std::string& lineBuffer);
    void runPass(std::string& lineBuffer);
    // The pause of a pass that found nothing to read (see the class comment).
    void waitForAnswerOrWork(dvrNetwork& network);
    void writeQueuedCommands();
    void writeQueuedRequests();
    // Reads one line and, for a response header, its payload. False when the read failed.
    bool readOne(std::string& lineBuffer);
    void deliver(std::uint32_t id, std::uint32_t length, std::string& lineBuffer);
    // Writes one unit whole; false when it could not be sent.
    bool write(std::string const& bytes);

    dvrDevice_client* const m_device;
    mutable std::mutex m_networkLock; // guards m_network
    dvrSharedObject<dvrNetwork> m_network;
    std::recursive_mutex m_textLock; // guards the two below
    dvr::UString m_textSlot;
    dvr::UString m_lastText;
    std::recursive_mutex m_commandLock; // guards the two below
    std::deque<dvr::UString> m_commands;
    std::map<std::string, dvr::UString> m_keyedCommands;
    dvrThrottler m_throttler;
    std::atomic<bool> m_stop{false};
    // The id of the frame-cache feed this thread keeps open; 0 while none is. This thread only.
    std::uint32_t m_frameCacheFeed = 0;
    // Each pass after the commands, low-bandwidth record viewing reports the playback position of the
    // link's view once per wall-clock second; the second of the last report. This thread only.
    std::int64_t m_reportedSecond = std::numeric_limits<std::int64_t>::min();
    // When the latest line was read. This thread only.
    std::chrono::steady_clock::time_point m_lastLine;
    std::mutex m_joinLock; // serialises the joining in stop()
    static thread_local dvrClientThread const* t_running;
    std::thread m_thread;
};
