// WebSocket: the server end of one WebSocket connection on an upgraded HTTP or HTTPS connection, with
// a reading thread of its own.
#pragma once

#include "network/http_request.h"
#include "runtime/notifier.h"
#include "runtime/shared_object.h"
#include "tools/abort_checker.h"
#include "websocket/handshake_values.h"
#include "websocket/websocket_frame.h"
#include "websocket/websocket_header.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class dvrNetwork;
class WebSocketExtension;

// Made by a web page session from the upgrade request and the accepted connection. Its thread answers
// the opening handshake, then reads whole messages (fragments joined, compressed ones inflated, at
// most sc_maxMessageBytes) and hands each to the observers, answers pings and closes, and closes the
// connection when reading ends. Other threads send through it. A message must have arrived whole
// within dvr::WebSocketLimits::messageDeadlineMs (steady clock) of its first frame's header; a client
// that stops in the middle of one is dropped without a close frame, as for an over-long message.
//
// A connection limited before a login (limitBeforeLogin) takes messages of at most
// maxMessageBytesBeforeLogin, also once inflated, and reads at most frameBurstBeforeLogin frames (of
// any kind) at once and framesPerSecondBeforeLogin after that: beyond that budget its thread waits
// before it reads the next frame, so a flooding client is held back by its own connection and costs
// no more work than the budget. A client held back for heldBackLimitMs without a pause long enough for
// the budget to fill again is dropped without a close frame (it may have gone, leaving a full pipe).
//
// Kinds raised, synchronously on the thread that causes them: DVR_NOTIFY_CHANGED (10) a whole message
// arrived while open, the WebSocketFrame as data, valid only during the notification;
// DVR_NOTIFY_ERROR (17) the thread could not start or the handshake failed; DVR_NOTIFY_WS_OPENED (30)
// the answer went out; DVR_NOTIFY_WS_CLOSED (31) the connection stopped being open (observers treat a
// repeat as nothing); DVR_NOTIFY_WS_PONG (32) a pong arrived.
//
// The owner's order: construct, observe, start, send after kind 30, close, then end (or delete, which
// ends): end sets the abort flag, which every blocking read and write polls, wakes the thread and joins
// it. A message goes out as one final, unmasked frame, header and payload under the send lock; state
// tests and changes of a send, close and the answer to a peer's close are made under that lock, and
// kinds are raised only after it is released, so an observer may send from a notification.
class WebSocket : public dvrNotifier, public dvrAbortChecker, public WebSocketHandshakeValues {
public:
    enum State : std::int32_t { NewState = 0, OpenState = 1, ClosingState = 2, ClosedState = 3 };
    // The largest message the connection takes, assembled from its fragments; a larger one drops
    // the connection without a close frame.
    static constexpr std::uint32_t sc_maxMessageBytes = 1000000;

    // Copies the request and keeps the connection, which it disconnects when it goes; no I/O. The extensions are the request copy's first
    // per-message compression offer: a client that offered it more than once gets it once.
    WebSocket(http::HttpRequest const* request, dvrSharedObject<dvrNetwork> network);
    // Ends the thread (see end), detaches the observers, then disconnects the connection.
    ~WebSocket() override;
    WebSocket(WebSocket const&) = delete;
    WebSocket& operator=(WebSocket const&) = delete;

    // Bounds the connection as one that has not logged in (see the class comment). Before start.
    void limitBeforeLogin();

    // False when the thread runs already, or (raising kind 17) when it cannot be made.
    bool start();
    // The owner's end: aborts blocking reads and writes, asks the thread to finish and waits for it.
    // No kind is raised by it. Calling it again does nothing; called on the connection's own thread
    // (from a notification) it only asks, and the owner's later end or the destructor waits.
    void end();
    // Asks the connection to stop without waiting: its blocking reads and writes give up within their
    // poll pause, and the thread then raises kind 31 as for a closed connection. Any thread, also
    // with locks held; the owner's end still waits for the thread.
    void cut();

    // Raw bytes; false, nothing written, unless open; a failed write closes (kind 31).
    bool send(std::uint8_t const* data, std::uint32_t length);
    bool send(std::string const& bytes);
    bool send(WebSocketHeader const& header);
    // One message: the extensions may compress it first. False for a frame with no payload.
    bool send(WebSocketFrame& frame);
    // Starts the closing handshake while open: a close frame, then ClosingState and kind 31.
    void close();

    // Whether a request can be answered as an upgrade: WebSocket upgrade, "Connection: Upgrade",
    // HTTP/1.1, version 13, a path, and an Origin (when given) naming the Host, letter case aside.
    bool requestOk(http::HttpRequest const* request) const;
    // The opening handshake on the connection's thread: true once the 101 answer went out.
    bool doOpen();
    // Reads frames until one whole message is there; an empty frame (neither text nor data) when none
    // can be had: a short read, an abort, an invalid opcode, a stray continuation, a non-final data
    // frame inside a fragmented message, or an over-long message (which also drops the connection).
    WebSocketFrame waitForMessage();
    // A close (answered once while open), a ping (answered with a pong of its payload) or a pong.
    void handleControlFrame(WebSocketHeader const& header, std::uint8_t const* payload, std::uint32_t length);

    // True once cut or ended, or once the message being read is past its deadline.
    bool checkForAbort() override;
    // True once the owner asked the thread to finish.
    bool TestDestroy() const { return m_endRequested.load(); }
    State state() const { return m_state.load(); }
    // Whether the reading thread waits for its budget now.
    bool waitingForBudget() const { return m_waitingForBudget.load(); }

private:
    void Entry();
    // Writes under the held send lock: false, with the state closed, when the write failed or the
    // socket is bad; closedNow tells whether this call closed it (kind 31 is then due).
    bool writeLocked(std::uint8_t const* data, std::uint32_t length, bool& closedNow);
    // Reads exactly length bytes; false for a short read or an abort.
    bool readExactly(std::uint8_t* buffer, std::uint32_t length);
    // Drops the connection at once, without a close frame, for a message over the bound or past its
    // deadline.
    void dropOverlong();
    // Takes one frame from the budget of a connection limited before a login, waiting until there is
    // room; false when the wait ended by an abort. Always true without limits. Reading thread.
    bool takeFrameBudget();
    void refillBudget();

    http::HttpRequest const m_request;
    dvrSharedObject<dvrNetwork> const m_network; // disconnected when the connection goes
    std::atomic<State> m_state{NewState};
    std::vector<WebSocketExtension*> m_extensions; // not owned: the request copy owns them
    std::atomic<bool> m_aborted{false};
    // The steady time (ms) by which the message being read must be whole; 0 between messages.
    std::atomic<std::int64_t> m_messageDeadlineMs{0};
    // Set by limitBeforeLogin, before the thread starts.
    std::uint32_t m_maxMessageBytes = sc_maxMessageBytes;
    bool m_budgeted = false;
    std::atomic<bool> m_waitingForBudget{false};
    // The frame budget in thousandths of a frame, and the steady time (ms) it was last topped up
    // (0: never, it is full). Reading thread.
    std::int64_t m_budgetMilli = 0;
    std::int64_t m_budgetAtMs = 0;
    // Since when (steady ms) the budget has not been full while the client waited for it; 0: it was.
    std::int64_t m_heldBackSinceMs = 0;
    std::atomic<bool> m_endRequested{false};
    std::mutex m_sendLock; // held from a frame's header to its last payload byte

    std::mutex m_threadLock; // guards m_thread and the wait for the end request
    std::condition_variable m_endWake;
    std::thread m_thread;
};
