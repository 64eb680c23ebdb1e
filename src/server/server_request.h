// dvrServerRequest: one request a protocol client made on its connection, the base of every request
// kind, and the table of request names through which request kinds register.
#pragma once

#include "tools/abort_checker.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class dvrServerThread;

namespace dvr {

// The concurrency limit a request kind counts against on its connection, declared with the kind in
// the request table: SQL runs of one query key (two at a time), frame reads (three) and minute lists
// (one). None: the kind's runs are not limited beyond the connection's own bounds.
enum class RunLimit : std::uint8_t { None, Sql, ReadFrames, MinuteList };

} // namespace dvr

// A client's request: its id and repeat interval from the "request" line, its text, and the
// response the last run left. Made by create on the connection's receiver thread and kept in the
// connection's request list; its runs happen on scheduler workers, one at a time.
//
// Threads: the connection thread (the holder of the connection's loop turn: its loop, or the writer of
// a watched camera ring) reads and writes the scheduling fields (dueTime, running, finished, polled);
// process runs on a worker; the sender reads the response after the run has ended. The abort flag
// may be set from any thread. Times are ms of the monotonic clock (serverNowMs).
class dvrServerRequest : public dvrAbortChecker {
public:
    using Creator = std::function<dvrServerRequest*(dvrServerThread* connection, std::string const& text)>;

    dvrServerRequest(dvrServerThread* connection, std::string text);
    // Leaves the memory of a large reply to later replies (see growReply).
    ~dvrServerRequest() override;
    dvrServerRequest(dvrServerRequest const&) = delete;
    dvrServerRequest& operator=(dvrServerRequest const&) = delete;

    // A new request of the kind named by the text up to its first space, built from the connection
    // and the whole text; null for a name no kind registered. Only a space ends the name: "ping\tx"
    // names no kind. The name is matched byte for byte, so "PING" names no kind either.
    static dvrServerRequest* create(dvrServerThread* connection, std::string const& text);

    // Whether the name is one of the handshake requests a client sends before it has logged in
    // ("versioninfo", "features", "getserialnumber", "ping", "login", "keyauth", "getrequests"):
    // the only requests a connection without a user may make.
    static bool isHandshakeRequest(std::string_view name);

    // Runs the request once on the calling thread; leaves its answer in the response buffer and sets
    // hasResponse when the buffer is to be sent.
    virtual void process() = 0;

    // What a run would find now, for a request that repeats without a pause (interval 0). Unknown:
    // the connection runs it whenever it is free and looks again after a pause of 1 ms; Ready: run it
    // now; Idle: nothing new, and whatever brings something new wakes the connection
    // (dvrServerThread::wakeUp). Asked on the connection thread, never while a run is in progress.
    enum class Readiness { Unknown, Ready, Idle };
    virtual Readiness readiness() { return Readiness::Unknown; }
    // Whether the next run is quick and never waits (passing on bytes that are already there), so that
    // the connection thread runs it itself rather than handing it to the scheduler. Asked on the
    // connection thread right after readiness; false by default.
    virtual bool runsOnConnection() const { return false; }
    // The writer of a camera's live frames runs a request with shared set: a run may then leave the
    // bulk of its response where it already lies (a passed-through frame's payload in the camera's
    // ring) and hand it out here, to be written after the reply (up to two pieces, in order). The
    // writer then either writes them or calls keepWhole(true), which copies them into the reply, so
    // that nothing else ever sees a reply with pieces outside it; keepWhole(false) lets them go after
    // the writing. Without shared (the default) every run keeps its response whole. The holder of the
    // connection's loop turn, between runs.
    struct OutsidePieces {
        std::string_view first;
        std::string_view second;
    };
    virtual void setShared(bool shared) { static_cast<void>(shared); }
    virtual OutsidePieces outsidePieces() const { return {}; }
    virtual void keepWhole(bool copyIntoReply) { static_cast<void>(copyIntoReply); }

    // The limit class the request's kind declared in the request table (set by create).
    dvr::RunLimit runLimit() const { return m_runLimit; }
    // The key under which concurrent runs of SQL requests are counted (two at most per key); the
    // base has none, SQL request kinds give their query's.
    virtual std::string sqlQueryKey() const { return {}; }

    // The server-clock time (serverNowMs) before which the first run must not start, asked once when
    // the request is made; 0 (none) by default. A password login after failed ones waits so.
    virtual std::int64_t earliestStart(std::int64_t nowMs) const
    {
        static_cast<void>(nowMs);
        return 0;
    }

    // Sets the abort flag; setting it also calls onAbort, so a run waiting on something else ends.
    void setAbort(bool abort);
    // The abort flag: a run polls it and ends early.
    bool checkForAbort() override;

    // The text up to its first space.
    std::string name() const;
    std::string const& text() const { return m_text; }
    // Word n of the text (word 0 is the name); "" past the last word. Words are separated by runs of
    // spaces, tabs, CRs and LFs; there is no quoting. A text that is not valid UTF-8 has only empty
    // words.
    std::string getParam(std::size_t n) const;
    // The number of words, never fewer than 10 (missing words are empty).
    std::size_t wordCount() const { return m_words.size(); }
    dvrServerThread* connection() const { return m_connection; }

    // Replaces the response with the bytes (start 0, end their length).
    void setResponse(std::string_view bytes);
    // Starts a run's reply: empty, start 0, to be sent.
    void resetReply();
    // Appends the bytes to the reply.
    void appendReply(std::string_view bytes);
    // Grows the reply by count bytes and returns the first of them, for a writer that fills them in
    // place; they are zero until written. Valid until the reply grows again.
    char* growReply(std::size_t count);
    // As growReply, but the bytes are left as they happen to be (they may hold an earlier reply's, of
    // this or another connection): for a writer that fills every one of them, or cuts the reply back
    // to what it wrote, before the run ends.
    char* growReplyForOverwrite(std::size_t count);
    // Leaves count bytes free at the front of an empty reply for prependReply: the reply then starts
    // behind them.
    void leaveGap(std::size_t count);
    // Cuts the reply back to end (no effect when it is shorter).
    void truncateReply(std::size_t end);
    // Writes the bytes so that they end exactly where the reply now starts and moves the start back to
    // their first byte: the leading part of a reply built behind a gap left for it. False, with nothing
    // written, when the gap in front of the start is too small.
    bool prependReply(std::string_view bytes);
    // The bytes between start and end.
    std::string_view response() const;
    // The header written into the room in front of the reply, followed by the reply: one block to
    // write. Empty, with nothing written, when the room is too small. Changes only bytes in front of
    // the reply's start: for the sender, between a run's end and the next run.
    std::string_view framedResponse(std::string_view header);
    std::size_t responseSize() const { return responseEnd - responseStart; }

    std::uint32_t id = 0;
    std::int32_t interval = -1;
    std::int64_t dueTime = 0;
    bool running = false;
    bool finished = false;
    // The last readiness check answered Unknown: the connection paces the request's runs.
    bool polled = false;
    // While polled: the real time before which the connection does not run it again (connection
    // thread only). Pacing is by the real clock, the one the loop's pauses run on.
    std::chrono::steady_clock::time_point nextPolledRun{};
    std::atomic<bool> hasResponse{false};
    // A run of a repeating request that leaves an empty reply to be sent sends a response of length 0
    // when this is set; otherwise an empty reply is sent only for a request that runs once. Set by the
    // constructors of the kinds whose clients expect an answer to every run.
    bool sendsEmptyReplies = false;
    std::size_t responseStart = 0;
    std::size_t responseEnd = 0;

protected:
    // Called by setAbort(true), on the aborting thread. Nothing by default.
    virtual void onAbort() {}

private:
    struct FreeBytes {
        void operator()(char* bytes) const;
    };

    // Makes room for at least capacity bytes, keeping the bytes before responseEnd.
    void reserveReply(std::size_t capacity);

    // The reply's bytes: m_replyCapacity of them, those between responseStart and responseEnd the
    // reply. Grown with realloc, which moves a large reply's pages instead of copying its bytes; a
    // reply that grows past 64 KiB takes memory that earlier large replies left, when there is some.
    std::unique_ptr<char, FreeBytes> m_reply;
    std::size_t m_replyCapacity = 0;
    dvrServerThread* const m_connection;
    std::string const m_text;
    std::vector<std::string> const m_words;
    std::atomic<bool> m_abort{false};
    dvr::RunLimit m_runLimit = dvr::RunLimit::None;
};

namespace dvr {

// The registration object of request kinds: one static instance per kind, with the limit class its
// runs count against. A name registered twice keeps its first kind.
class ServerRequestAdder {
public:
    ServerRequestAdder(char const* name, dvrServerRequest::Creator creator, RunLimit limit = RunLimit::None);
};

// Puts the creator in the table under the name (an empty creator takes the name out), with the limit
// class given, and returns the creator it replaced: how a test puts its own request kind in and takes
// it out again. Any thread.
dvrServerRequest::Creator replaceServerRequest(std::string const& name, dvrServerRequest::Creator creator,
                                               RunLimit limit = RunLimit::None);

// The monotonic time in ms that request due times and connection activity are measured on: the
// replaceable steady clock (tools/steady_clock.h), which tests hold still and move on.
std::int64_t serverNowMs();

} // namespace dvr
