// WebConnection: one WebSocket that a browser page opened, with a page thread of its own on which
// the page's state lives and its hooks run; the base of every kind of browser page.
#pragma once

#include "runtime/login_state.h"
#include "runtime/observer.h"
#include "runtime/shared_object.h"
#include "web/server/web_page_session.h"

#include <json/value.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>

class WebMessage;
class WebSocket;
class WebSocketFrame;
class dvrDevice_httpServer;
class dvrNetwork;
class wxEvent;

namespace http {
class HttpRequest;
}

// Made by the page factory for an upgrade request, started on the connection task's worker and
// owned by the HTTP server from then on (see dvr::WebPageSession); the server ends and deletes it
// once it finished. It owns its WebSocket.
//
// Threads:
// - the page thread (started by start, joined by end) runs onStarted, onOpened, onMessage, onEvent,
//   onTimeout, onClosed and onFinished, in that life order, under a copy of the page's login;
// - the socket's thread parses each browser text frame (JSON) and asks acceptMessage, then queues;
// - the thread that destroys the server device runs onServerDestroyed;
// - any thread may addEvent, call, send and close.
// A text frame that does not parse is dropped without an answer; binary and empty frames are ignored.
// Sends never interleave: a message's text frame and its binary frame go out back to back under the
// send lock. What is sent before the socket opened or after it was released is dropped.
//
// The tick interval (m_timeout, ms) is 10000 unless a kind sets another; the first pass ticks at
// once. A hook that throws loses only the message, event or tick it was handling.
class WebConnection : public dvrObserver, public dvr::WebPageSession {
public:
    // At most this many parsed messages, parsed from at most this many bytes of text, wait for the
    // page thread; further ones are dropped (a parsed value takes many times its text's size).
    static constexpr std::size_t sc_maxQueuedMessages = 1024;
    static constexpr std::size_t sc_maxQueuedBytes = 1u << 20;

    // Copies the login (sharing its user) and the request, makes the socket over the connection and
    // observes it (kinds 10, 17, 30, 31) and the server (kind 0). Nothing runs yet. server may be null.
    WebConnection(dvr::LoginState const& login, http::HttpRequest const* request,
                  dvrSharedObject<dvrNetwork> connection, dvrDevice_httpServer* server);
    // Ends the page thread when end() has not (see end), then releases the socket.
    ~WebConnection() override;

    // Starts the page thread; false when it cannot be made (no hook runs then).
    bool start() override;
    bool finished() const override { return m_finished.load(); }
    // Marks the page stopped, wakes its thread and waits until its body has returned. A derived
    // kind's owner calls it before the delete, so that no hook runs on a half-destroyed page.
    void end() override;
    // Cuts the socket (see WebSocket::cut); the page then ends as after a close.
    void cut() override;

    // Hands an event to the page thread: on the page thread a clone is handled (onEvent) at once,
    // elsewhere a clone is queued and the thread woken; dropped once the page is ending.
    void addEvent(wxEvent const& event);
    // Runs the function on the page thread while the issuer exists (null issuer: never), through a
    // call request event that the page's event handling runs (see WebPage). On the page thread it is
    // handled before call returns.
    void call(dvrNotifier* issuer, std::function<void()> const& function);

    // The value as compact JSON in one text frame.
    void send(Json::Value const& value);
    // The message's text frame and, when it has one, its binary frame right after it.
    void send(WebMessage const& message);
    void send(WebSocketFrame& frame);
    // The value's text frame and the binary frame right after it, with no other send between them.
    void send(Json::Value const& value, WebSocketFrame& binary);
    // Starts the closing handshake; the page then ends as after any close.
    void close();

    using dvrObserver::receiveNotify;
    // Kinds derived pages add pass every notification on to this one.
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data) override;

    // A browser text frame's JSON: false when it does not parse, is not UTF-8 or holds a control
    // character other than white space (comments are allowed; nesting deeper than 256 is refused, so
    // that a hostile frame cannot exhaust the stack).
    static bool parseBrowserMessage(std::string const& text, Json::Value& value);

    // Whether the calling thread is this page's thread.
    bool isPageThread() const;
    dvr::LoginState const& login() const { return m_login; }
    dvrDevice_httpServer* server() const { return m_server.load(); }

protected:
    // Hooks; the base bodies do nothing (acceptMessage accepts). See the class comment for threads.
    virtual void onTimeout() {}
    virtual void onServerDestroyed() {}
    virtual bool acceptMessage(Json::Value const&) { return true; }
    virtual void onOpened() {}
    virtual void onClosed() {}
    virtual void onStarted() {}
    virtual void onFinished() {}
    virtual void onMessage(Json::Value const&) {}
    virtual void onEvent(wxEvent*) {}

    // As addEvent, but queued also on the page thread (for requests that must not run within the
    // call that raised them).
    void queueEvent(wxEvent const& event);

    void setTimeout(std::int32_t milliseconds) { m_timeout.store(milliseconds); }
    // Gives the socket the bounds of a connection that has not logged in. In the constructor.
    void limitBeforeLogin();
    // Runs f over the queue of parsed messages not yet handed to the page thread (oldest first),
    // under the queue's lock; for acceptMessage, which may merge a new message into a queued one.
    template <typename F> auto withQueuedMessages(F f)
    {
        std::lock_guard lock(m_messagesMutex);
        return f(m_messages);
    }
    std::int32_t timeout() const { return m_timeout.load(); }

private:
    void Entry();
    // The loop of the page thread, until stopped.
    void runLoop();
    void handlePending();
    // The text frame's JSON, parsed, accepted and queued (socket thread).
    void receiveFrame(WebSocketFrame const& frame);
    // One request to wake the page thread.
    void post();
    // Waits up to the time for a post and takes it; false on time-out.
    bool waitPost(std::int32_t milliseconds);
    bool tryPost();
    // Runs a hook, logging and dropping what it throws.
    void guarded(char const* what, std::function<void()> const& hook);
    void sendLocked(WebSocketFrame& frame);

    std::mutex m_messagesMutex;
    std::deque<Json::Value> m_messages; // guarded by m_messagesMutex
    std::size_t m_queuedBytes = 0;       // guarded by m_messagesMutex: text bytes of m_messages
    std::atomic<dvrDevice_httpServer*> m_server;
    // The server's notifier, taken while the server is whole: its destruction notice comes when the
    // device part is already gone, so the pointer cannot be converted then.
    dvrNotifier* const m_serverNotifier;
    dvr::LoginState const m_login;
    // The socket pointer: shared by sends and close, exclusive for its release at the end.
    std::shared_mutex m_socketMutex;
    std::unique_ptr<WebSocket> m_socket; // guarded by m_socketMutex
    // Held across both frames of one message and around every single frame.
    std::mutex m_sendLock;
    std::atomic<bool> m_stopped{false};
    std::atomic<bool> m_closed{false};
    std::atomic<bool> m_opened{false};
    std::atomic<bool> m_endRequested{false};
    std::atomic<bool> m_finished{false};
    std::atomic<std::int32_t> m_timeout{10000};
    std::int64_t m_lastTimeout = 0; // steady clock, ns; page thread only
    std::mutex m_wakeMutex;
    std::condition_variable m_wake;
    std::int64_t m_posts = 0; // guarded by m_wakeMutex
    std::mutex m_eventsMutex;
    std::deque<std::unique_ptr<wxEvent>> m_events; // guarded by m_eventsMutex
    std::mutex m_threadMutex; // guards m_thread
    std::thread m_thread;
    std::atomic<std::thread::id> m_pageThread{};
};
