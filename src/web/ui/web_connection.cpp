// The page connection: its page thread, its queues and its sends.
#include "web/ui/web_connection.h"

#include "network/http_request.h"
#include "network/network.h"
#include "runtime/thread_name.h"
#include "text/utf8.h"
#include "tools/steady_clock.h"
#include "web/server/device_http_server.h"
#include "web/websocket.h"
#include "websocket/websocket_frame.h"
#include "window/web_call_request_event.h"
#include "window/web_message.h"

#include <json/json.h>
#include <wx/event.h>
#include <wx/log.h>

#include <algorithm>
#include <chrono>
#include <exception>

namespace {

// Moves work from the socket's thread and other callers onto one page thread. A notification sets
// a flag or queues a parsed message, an event is queued as a clone, and each is followed by a
// post, which counts one wake-up. The loop takes one count at a time while a pass empties all that
// has gathered, so a surplus count costs only an empty pass. Ending works through flags that the
// loop tests; the page thread then releases the socket, runs the last hook and marks the page
// finished.
std::int64_t steadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(dvrSteadyClock::now().time_since_epoch()).count();
}

} // namespace

bool WebConnection::parseBrowserMessage(std::string const& text, Json::Value& value)
{
    // A text frame is UTF-8, and JSON has no raw control characters but its white space: the
    // parser would take them into names and strings that no longer write back as they came.
    if (dvr::findInvalidUTF8(text) != std::string::npos || std::any_of(text.begin(), text.end(), [](char c) {
            // Without the cast, where char is signed, the bytes of a multi-byte character would be
            // negative and count as control characters: 0xC3 would be -61.
            return static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r';
        }))
        return false;
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    builder["stackLimit"] = 256;
    std::unique_ptr<Json::CharReader> const reader(builder.newCharReader());
    std::string errors;
    // Bad syntax makes parse return false, but nesting beyond the stack limit makes it throw; both
    // end as a refusal.
    try {
        return reader->parse(text.data(), text.data() + text.size(), &value, &errors);
    } catch (Json::Exception const&) {
        return false;
    }
}

WebConnection::WebConnection(dvr::LoginState const& login, http::HttpRequest const* request,
                             dvrSharedObject<dvrNetwork> connection, dvrDevice_httpServer* server)
    : m_server(server), m_serverNotifier(server), m_login(login),
      m_socket(std::make_unique<WebSocket>(request, std::move(connection)))
{
    if (m_serverNotifier != nullptr)
        m_serverNotifier->addObserver(this, DVR_NOTIFY_DESTROYED);
    for (dvrNotifyFlag const flag : {DVR_NOTIFY_CHANGED, DVR_NOTIFY_WS_CLOSED, DVR_NOTIFY_WS_OPENED, DVR_NOTIFY_ERROR})
        m_socket->addObserver(this, flag);
}

WebConnection::~WebConnection()
{
    end();
    detachNotifiers();
    std::unique_lock lock(m_socketMutex);
    // The page thread takes the socket away when it ends, so one is left here when that thread was
    // never started.
    if (m_socket)
        m_socket->end();
    m_socket.reset();
}

bool WebConnection::start()
{
    std::lock_guard lock(m_threadMutex);
    // A thread stays joinable after its body has returned, until end joins it, so a second start
    // is refused until then.
    if (m_thread.joinable())
        return false;
    try {
        m_thread = std::thread([this] { Entry(); });
    } catch (std::system_error const&) {
        return false;
    }
    return true;
}

void WebConnection::end()
{
    // Set before the post: a thread woken first could find no request and wait another whole
    // interval, 10 seconds by default.
    m_endRequested.store(true);
    post();
    std::lock_guard lock(m_threadMutex);
    // A thread cannot join itself, so a call from a hook only leaves the request behind. Other
    // callers wait on the mutex until the join is done and then find nothing to join.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

void WebConnection::cut()
{
    // Shared, so that a cut can get through while a send that holds the same lock is blocked in
    // its write.
    std::shared_lock socketLock(m_socketMutex);
    if (m_socket)
        m_socket->cut();
}

void WebConnection::limitBeforeLogin()
{
    std::shared_lock socketLock(m_socketMutex);
    if (m_socket)
        m_socket->limitBeforeLogin();
}

bool WebConnection::isPageThread() const
{
    // Before the page thread stores its id this holds the default id, which equals that of no
    // running thread.
    return m_pageThread.load() == std::this_thread::get_id();
}

void WebConnection::addEvent(wxEvent const& event)
{
    // Handled within the caller's own call, and so ahead of events that are still queued.
    if (isPageThread()) {
        std::unique_ptr<wxEvent> const clone(event.Clone());
        guarded("an event", [&] { onEvent(clone.get()); });
        return;
    }
    queueEvent(event);
}

void WebConnection::queueEvent(wxEvent const& event)
{
    {
        std::lock_guard lock(m_eventsMutex);
        // Tested under the queue's lock. Entry sets the flag before it clears the queue under the
        // same lock, so a late event is either refused here or cleared there.
        if (m_stopped.load())
            return;
        m_events.emplace_back(event.Clone());
    }
    post();
}

void WebConnection::call(dvrNotifier* issuer, std::function<void()> const& function)
{
    addEvent(WebCallRequestEvent(issuer, function));
}

void WebConnection::send(Json::Value const& value)
{
    WebSocketFrame frame(WebMessage::toString(value));
    send(frame);
}

void WebConnection::send(WebMessage const& message)
{
    WebSocketFrame text(message.toString());
    // The socket lock comes before the send lock, as in the other sends. Entry needs it
    // exclusively, so the socket stays in place until this send is over.
    std::shared_lock socketLock(m_socketMutex);
    if (!m_socket)
        return;
    std::lock_guard sendLock(m_sendLock);
    sendLocked(text);
    if (!message.hasBinaryData())
        return;
    dvrDynamicBuffer<unsigned char> bytes = message.binaryData();
    // The frame borrows the bytes; the buffer frees them after the write.
    WebSocketFrame binary(bytes.getBuffer(), static_cast<std::int32_t>(bytes.getSize()), false);
    sendLocked(binary);
}

void WebConnection::send(Json::Value const& value, WebSocketFrame& binary)
{
    WebSocketFrame text(WebMessage::toString(value));
    std::shared_lock socketLock(m_socketMutex);
    if (!m_socket)
        return;
    std::lock_guard sendLock(m_sendLock);
    sendLocked(text);
    sendLocked(binary);
}

void WebConnection::send(WebSocketFrame& frame)
{
    std::shared_lock socketLock(m_socketMutex);
    if (!m_socket)
        return;
    std::lock_guard sendLock(m_sendLock);
    sendLocked(frame);
}

// The caller holds both the socket lock and the send lock and has checked that the socket exists.
void WebConnection::sendLocked(WebSocketFrame& frame)
{
    // A failed write makes the socket report closed, which ends the page; nothing else to do here.
    static_cast<void>(m_socket->send(frame));
}

void WebConnection::close()
{
    // Shared: the socket's close raises kind 31 on this thread, and sends may still be under way.
    std::shared_lock socketLock(m_socketMutex);
    if (m_socket)
        m_socket->close();
}

void WebConnection::receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data)
{
    dvrObserver::receiveNotify(notifier, flag, data);
    if (m_stopped.load())
        return;
    if (m_serverNotifier != nullptr && notifier == m_serverNotifier) {
        if (flag != DVR_NOTIFY_DESTROYED)
            return;
        // Runs while server() still returns the pointer, which is cleared right after.
        onServerDestroyed();
        m_server.store(nullptr);
        // The closed flag is not set here, so this ending does not itself lead to onClosed.
        m_stopped.store(true);
        post();
        return;
    }
    if (dynamic_cast<WebSocket*>(notifier) == nullptr)
        return;
    switch (flag) {
    case DVR_NOTIFY_CHANGED:
        if (auto const* const frame = dynamic_cast<WebSocketFrame const*>(data))
            receiveFrame(*frame);
        break;
    case DVR_NOTIFY_WS_CLOSED:
    case DVR_NOTIFY_ERROR:
        // No lock: the close that raised this may hold the socket lock on this very thread. Frames
        // that still arrive are ignored once stopped.
        m_stopped.store(true);
        m_closed.store(true);
        post();
        break;
    case DVR_NOTIFY_WS_OPENED:
        m_opened.store(true);
        post();
        break;
    default:
        break;
    }
}

void WebConnection::receiveFrame(WebSocketFrame const& frame)
{
    if (!frame.hasTextData())
        return;
    std::string const& text = frame.text().getUTF8();
    {
        // Refused before parsing when the queue is full, so that a flood costs no parsing either.
        std::lock_guard lock(m_messagesMutex);
        // With 1048000 bytes queued, a text of 576 bytes still fits the limit of 1048576 and one
        // of 577 is dropped.
        if (m_messages.size() >= sc_maxQueuedMessages || m_queuedBytes + text.size() > sc_maxQueuedBytes)
            return;
    }
    Json::Value value;
    if (!parseBrowserMessage(text, value))
        return;
    bool accepted = false;
    // Called without the queue's lock, because the hook may use withQueuedMessages, which takes
    // that lock itself. If the hook throws, accepted stays false and the message is dropped.
    guarded("a browser message", [&] { accepted = acceptMessage(value); });
    if (!accepted)
        return;
    {
        std::lock_guard lock(m_messagesMutex);
        // Tested again because the queue was unlocked during parsing and acceptance and may have
        // changed.
        if (m_messages.size() >= sc_maxQueuedMessages || m_queuedBytes + text.size() > sc_maxQueuedBytes)
            return;
        m_queuedBytes += text.size();
        m_messages.push_back(std::move(value));
    }
    post();
}

void WebConnection::post()
{
    {
        std::lock_guard lock(m_wakeMutex);
        // A count and not just a notification: a post made while the page thread is busy is still
        // there when it next waits.
        ++m_posts;
    }
    m_wake.notify_one();
}

bool WebConnection::waitPost(std::int32_t milliseconds)
{
    std::unique_lock lock(m_wakeMutex);
    if (!m_wake.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_posts > 0; }))
        return false;
    --m_posts;
    return true;
}

bool WebConnection::tryPost()
{
    std::lock_guard lock(m_wakeMutex);
    if (m_posts == 0)
        return false;
    --m_posts;
    return true;
}

void WebConnection::guarded(char const* what, std::function<void()> const& hook)
{
    // An exception that left the page thread's body would end the whole process.
    try {
        hook();
    } catch (std::exception const& failure) {
        wxLogError("[Web] A page dropped %s that it could not handle: %s", what, wxString::FromUTF8(failure.what()));
    } catch (...) {
        wxLogError("[Web] A page dropped %s that it could not handle.", what);
    }
}

void WebConnection::Entry()
{
    m_pageThread.store(std::this_thread::get_id());
    SetThreadName(__PRETTY_FUNCTION__);
    dvr::LoginState::current() = m_login;
    // Runs before the socket starts, so the page's state is set up before the first frame can
    // arrive.
    guarded("its start", [this] { onStarted(); });
    {
        std::shared_lock socketLock(m_socketMutex);
        // A socket that cannot start reports kind 17, which ends the page like a close.
        static_cast<void>(m_socket->start());
    }
    runLoop();

    m_stopped.store(true);
    // The loop can leave on the stopped flag before a pass has seen the close. The exchange keeps
    // onClosed from running twice when a pass did see it.
    if (m_closed.exchange(false))
        guarded("its close", [this] { onClosed(); });
    {
        std::lock_guard lock(m_eventsMutex);
        m_events.clear();
    }
    std::unique_ptr<WebSocket> socket;
    {
        std::unique_lock lock(m_socketMutex);
        // Moved out under the lock but destroyed after it is released: sends then find no socket
        // and return instead of waiting for the socket's thread to end.
        socket = std::move(m_socket);
    }
    // Ends the socket's thread (aborting its blocking reads and writes) and closes the connection.
    socket.reset();
    guarded("its end", [this] { onFinished(); });
    // Set last, since the owner may delete the page once it reads true.
    m_finished.store(true);
}

void WebConnection::runLoop()
{
    auto const ending = [this] { return m_endRequested.load() || m_stopped.load(); };
    while (!ending()) {
        // At least 1 ms: a page that set no positive interval must not spin.
        std::int32_t const interval = std::max<std::int32_t>(1, m_timeout.load());
        // Widened before multiplying: 10000 ms is 10000000000 ns, too large for 32 bits.
        bool const due = steadyNanoseconds() - m_lastTimeout > std::int64_t(interval) * 1000000;
        bool woken = false;
        // An overdue tick skips the wait, so a steady stream of posts cannot hold ticks back.
        if (!due)
            woken = waitPost(interval);
        if (!woken) {
            if (ending())
                return;
            guarded("a tick", [this] { onTimeout(); });
            // Taken after the hook, so the interval runs from the end of a tick and a slow one is
            // not followed by a burst.
            m_lastTimeout = steadyNanoseconds();
            if (!tryPost())
                continue;
        }
        // An end request alone does not return here: a pass woken by it still handles what has
        // gathered.
        if (m_stopped.load())
            return;
        handlePending();
    }
}

void WebConnection::handlePending()
{
    if (m_opened.exchange(false))
        guarded("its opening", [this] { onOpened(); });
    if (m_closed.exchange(false))
        guarded("its close", [this] { onClosed(); });
    std::deque<Json::Value> messages;
    {
        std::lock_guard lock(m_messagesMutex);
        // Swapped out so that hooks run without the lock and the socket's thread can go on
        // queueing; the byte count restarts with the empty queue.
        messages.swap(m_messages);
        m_queuedBytes = 0;
    }
    for (Json::Value const& message : messages)
        guarded("a browser message", [&] { onMessage(message); });
    std::deque<std::unique_ptr<wxEvent>> events;
    {
        std::lock_guard lock(m_eventsMutex);
        // An event that a hook queues from here on goes into the emptied queue and waits for a
        // later pass.
        events.swap(m_events);
    }
    for (std::unique_ptr<wxEvent> const& event : events)
        guarded("an event", [&] { onEvent(event.get()); });
}
