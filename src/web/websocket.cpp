// The server end of a WebSocket connection: the opening handshake, reading whole messages, control
// frames, sending and the closing handshake.
#include "web/websocket.h"

#include "network/http_response.h"
#include "network/network.h"
#include "web/same_origin.h"
#include "text/string_tools.h"
#include "tools/steady_clock.h"
#include "web/websocket_limits.h"
#include "websocket/websocket_extension.h"

#include <wx/datetime.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// The WebSocket protocol allows a control frame at most 125 payload bytes. waitForMessage also
// sizes its stack buffer by this constant, so the length test there has to come before the payload
// is read.
constexpr std::uint32_t sc_maxControlPayload = 125;
// How long a reading thread waiting for its budget sleeps before it looks at the clock again.
constexpr auto sc_budgetSlice = std::chrono::milliseconds(5);

} // namespace

// A null request becomes a default one, which leaves the refusal to requestOk during the handshake
// instead of failing here. The extension pointers are taken from the member copy, not from the
// caller's request, so they live as long as this object.
WebSocket::WebSocket(http::HttpRequest const* request, dvrSharedObject<dvrNetwork> network)
    : m_request(request != nullptr ? *request : http::HttpRequest()), m_network(std::move(network))
{
    for (WebSocketExtension* extension : m_request.webSocket.extensions) {
        // Answering one extension twice would make a conforming client fail the connection.
        if (dynamic_cast<WebSocketPerMessageCompressExtension*>(extension) != nullptr) {
            m_extensions.push_back(extension);
            break;
        }
    }
}

// The order matters: the thread is joined before the observers are detached and the connection is
// dropped, so no read or notification is still running on either. Run it on a thread other than
// the reading one, since end does not join there and destroying a joinable std::thread terminates
// the program.
WebSocket::~WebSocket()
{
    end();
    detachObservers();
    if (m_network)
        m_network->disconnect();
}

// Writes plain fields that the reading thread uses without a lock, hence the call before start.
// The bound goes to the compression extension as well, because a message that is small on the wire
// can inflate far past it.
void WebSocket::limitBeforeLogin()
{
    m_maxMessageBytes = dvr::WebSocketLimits::maxMessageBytesBeforeLogin;
    m_budgeted = true;
    for (WebSocketExtension* extension : m_extensions)
        if (auto* const compression = dynamic_cast<WebSocketPerMessageCompressExtension*>(extension))
            compression->limitInflatedBytes(m_maxMessageBytes);
}

bool WebSocket::checkForAbort()
{
    if (m_aborted.load())
        return true;
    // The deadline is 0 between messages, so an idle open connection never times out here. A read
    // in the exact millisecond of the deadline is still in time.
    std::int64_t const deadline = m_messageDeadlineMs.load();
    return deadline != 0 && dvrSteadyClock::nowMs() > deadline;
}

void WebSocket::cut()
{
    // Sets only the abort flag, not the end request, so the wait at the close of Entry goes on
    // until end is called. The notify takes no lock; if the budget wait misses it, its next slice
    // sees the flag.
    m_aborted = true;
    m_endWake.notify_all();
}

bool WebSocket::start()
{
    std::lock_guard guard(m_threadLock);
    if (m_thread.joinable())
        return false;
    try {
        m_thread = std::thread([this] { Entry(); });
    } catch (std::exception const&) {
        notify(DVR_NOTIFY_ERROR);
        return false;
    }
    return true;
}

void WebSocket::end()
{
    // Raised before the lock is taken, so blocking reads and writes start giving up at once.
    // Nothing in this class lowers the flag again, so an ended connection cannot be put back to
    // work.
    m_aborted = true;
    std::thread ending;
    {
        std::lock_guard guard(m_threadLock);
        // Set under the lock that Entry holds while testing its wait condition; otherwise the
        // wake-up could fall between that test and the wait and be lost.
        m_endRequested = true;
        // Asked from an observer on the thread itself: the thread returns soon, and a later end on
        // the owner's thread (at the latest the destructor's) joins it.
        if (m_thread.get_id() != std::this_thread::get_id())
            ending = std::move(m_thread);
    }
    m_endWake.notify_all();
    // Joined with the lock released: the thread has to take the same lock to leave its last wait,
    // so joining under it would hang. On a repeated call the thread has already been moved out and
    // there is nothing to join.
    if (ending.joinable())
        ending.join();
}

bool WebSocket::writeLocked(std::uint8_t const* data, std::uint32_t length, bool& closedNow)
{
    if (!m_network || !m_network->isSocketGood() || m_network->sendData(data, length, this) == -1) {
        // The exchange yields the previous state, so of several failures only the one that really
        // closed the connection reports closedNow. On success closedNow is left as the caller set
        // it.
        closedNow = m_state.exchange(ClosedState) != ClosedState;
        return false;
    }
    return true;
}

bool WebSocket::send(std::uint8_t const* data, std::uint32_t length)
{
    bool closedNow = false;
    bool sent = false;
    {
        std::lock_guard guard(m_sendLock);
        if (m_state.load() != OpenState)
            return false;
        sent = writeLocked(data, length, closedNow);
    }
    // Raised after the lock's scope ends, because the mutex is not recursive and an observer that
    // sends from this notification would otherwise block on it.
    if (closedNow)
        notify(DVR_NOTIFY_WS_CLOSED);
    return sent;
}

bool WebSocket::send(std::string const& bytes)
{
    return send(reinterpret_cast<std::uint8_t const*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()));
}

bool WebSocket::send(WebSocketHeader const& header)
{
    return send(header.header());
}

bool WebSocket::send(WebSocketFrame& frame)
{
    // Runs before the payload pointer, the length and the header are taken, since an extension may
    // replace the payload and the header must describe what is really sent.
    for (WebSocketExtension const* extension : m_extensions)
        extension->processResponse(frame);
    std::uint8_t const* payload = nullptr;
    std::uint32_t length = 0;
    if (frame.hasTextData()) {
        payload = reinterpret_cast<std::uint8_t const*>(frame.text().getUTF8().data());
        length = static_cast<std::uint32_t>(frame.text().size());
    } else if (frame.hasBinaryData()) {
        payload = frame.data();
        length = frame.dataLength();
    } else {
        return false;
    }
    std::string const header = frame.header().header();
    bool closedNow = false;
    bool sent = false;
    {
        std::lock_guard guard(m_sendLock);
        if (m_state.load() != OpenState)
            return false;
        // Both writes happen under one hold of the lock, so no pong or other message can land
        // between header and payload. If the header fails, the payload is not tried and closedNow
        // keeps the result of the first write.
        sent = writeLocked(reinterpret_cast<std::uint8_t const*>(header.data()), static_cast<std::uint32_t>(header.size()),
                           closedNow) &&
               (length == 0 || writeLocked(payload, length, closedNow));
    }
    if (closedNow)
        notify(DVR_NOTIFY_WS_CLOSED);
    return sent;
}

void WebSocket::close()
{
    std::string const frame = WebSocketHeader(true, WebSocketHeader::CloseFrameCode, 0, false).header();
    bool closedNow = false;
    bool closing = false;
    {
        std::lock_guard guard(m_sendLock);
        if (m_state.load() != OpenState)
            return;
        if (writeLocked(reinterpret_cast<std::uint8_t const*>(frame.data()), static_cast<std::uint32_t>(frame.size()), closedNow)) {
            // Stops further sends at once, as they require OpenState, while the peer's answering
            // close frame can still be read; handleControlFrame then moves the state on to
            // ClosedState.
            m_state = ClosingState;
            closing = true;
        }
    }
    if (closing || closedNow)
        notify(DVR_NOTIFY_WS_CLOSED);
}

bool WebSocket::requestOk(http::HttpRequest const* request) const
{
    if (request == nullptr)
        return false;
    if (request->upgrade != http::WebSocketUpgrade || request->connection != http::UpgradeConnection ||
        request->version != http::HTTP1_1 || request->webSocket.version != Version13 || request->path.empty())
        return false;
    // A request without an Origin passes, as clients other than browsers commonly send none. One
    // that is present must name the host, which keeps pages of other sites from opening a
    // connection through a visitor's browser.
    if (!request->origin.empty() && !dvr::originNamesHost(request->origin.getUTF8(), request->host.getUTF8()))
        return false;
    return true;
}

bool WebSocket::doOpen()
{
    if (m_state.load() == OpenState)
        return true;
    if (!m_network || !m_network->isSocketGood() || !requestOk(&m_request) || m_request.webSocket.protocol == UnknownProtocol)
        return false;
    http::HttpResponse answer(http::SwitchingProtocols, std::string(), http::UnknownContentType,
                              http::UnknownContentDisposition);
    answer.date = wxDateTime::Now();
    answer.version = http::HTTP1_1;
    answer.connection = http::UpgradeConnection;
    answer.cacheControl.kind = 1;
    answer.upgrade = http::WebSocketUpgrade;
    answer.webSocket.protocol = m_request.webSocket.protocol;
    // Derived from the key the client sent; a conforming client fails the connection when the
    // value does not match.
    answer.webSocket.accept = http::SecWebSocketResponse::calculateAccept(m_request.webSocket.key);
    answer.webSocket.extensions = m_extensions;
    {
        // The answer and the change to OpenState share the send lock, so no frame from another
        // thread can reach the client ahead of the 101 answer.
        std::lock_guard guard(m_sendLock);
        if (m_network->sendText(answer.toString(), this) == -1)
            return false;
        m_state = OpenState;
    }
    notify(DVR_NOTIFY_WS_OPENED);
    return true;
}

bool WebSocket::readExactly(std::uint8_t* buffer, std::uint32_t length)
{
    // An empty payload succeeds without touching the network, so a frame of length 0 is not
    // mistaken for a failed read.
    if (length == 0)
        return true;
    return m_network && m_network->receiveData(buffer, length, this) == static_cast<int>(length);
}

// Elapsed milliseconds times frames per second gives thousandths of a frame. At a rate of 50, for
// example, 20 ms add 20 * 50 = 1000, which is one frame. The sum is capped at the full burst, and
// a clock that steps back adds nothing.
void WebSocket::refillBudget()
{
    constexpr std::int64_t full = std::int64_t(dvr::WebSocketLimits::frameBurstBeforeLogin) * 1000;
    std::int64_t const now = dvrSteadyClock::nowMs();
    if (m_budgetAtMs == 0)
        m_budgetMilli = full;
    else
        m_budgetMilli = std::min(full, m_budgetMilli + std::max<std::int64_t>(0, now - m_budgetAtMs) *
                                                           std::int64_t(dvr::WebSocketLimits::framesPerSecondBeforeLogin));
    m_budgetAtMs = now;
}

bool WebSocket::takeFrameBudget()
{
    if (!m_budgeted)
        return true;
    constexpr std::int64_t full = std::int64_t(dvr::WebSocketLimits::frameBurstBeforeLogin) * 1000;
    refillBudget();
    // Only a completely refilled budget clears the mark. A client that keeps sending as fast as
    // the budget grows is let through frame by frame, but its held-back time runs on across the
    // separate waits.
    if (m_budgetMilli >= full)
        m_heldBackSinceMs = 0;
    if (m_budgetMilli < 1000) {
        if (m_heldBackSinceMs == 0)
            m_heldBackSinceMs = m_budgetAtMs;
        m_waitingForBudget = true;
        bool tooLong = false;
        {
            std::unique_lock lock(m_threadLock);
            // Woken by end and cut; the slices let a refill on the steady clock (which a test may
            // hold still and move on) be seen without a wait measured on it.
            while (m_budgetMilli < 1000 && !checkForAbort() && !tooLong) {
                m_endWake.wait_for(lock, sc_budgetSlice);
                refillBudget();
                tooLong = m_budgetAtMs - m_heldBackSinceMs > dvr::WebSocketLimits::heldBackLimitMs;
            }
        }
        m_waitingForBudget = false;
        // Done outside the thread lock, because the drop raises a notification and an observer may
        // call end from it, which takes that lock.
        if (tooLong)
            dropOverlong();
        if (m_budgetMilli < 1000 || tooLong)
            return false;
    }
    m_budgetMilli -= 1000;
    return true;
}

void WebSocket::dropOverlong()
{
    // Disconnects before asking for the send lock, so the drop does not first wait for a sender
    // that holds it.
    if (m_network)
        m_network->disconnect();
    bool closedNow = false;
    {
        std::lock_guard guard(m_sendLock);
        closedNow = m_state.exchange(ClosedState) != ClosedState;
    }
    if (closedNow)
        notify(DVR_NOTIFY_WS_CLOSED);
}

WebSocketFrame WebSocket::waitForMessage()
{
    WebSocketFrame result;
    if (m_state.load() != OpenState)
        return result;
    bool inProgress = false;
    WebSocketHeader message;
    std::uint8_t* buffer = nullptr; // the message's bytes, of the C heap
    std::uint32_t position = 0;
    auto stop = [this, &buffer] {
        std::free(buffer);
        buffer = nullptr;
        // A read that failed because the message ran past its deadline drops the connection.
        bool const late = m_messageDeadlineMs.load() != 0 && !m_aborted.load() && checkForAbort();
        m_messageDeadlineMs = 0;
        if (late)
            dropOverlong();
    };
    for (;;) {
        std::uint8_t scratch[8];
        // The budget is taken before the first header byte is read, so the frames of a flooding
        // client stay unread in the connection. Two bytes are the smallest header; the extended
        // length and the masking key follow only when these announce them.
        if (!takeFrameBudget() || !readExactly(scratch, 2)) {
            stop();
            return result;
        }
        WebSocketHeader header(scratch, 2);
        if (!header.isOk()) {
            stop();
            return result;
        }
        WebSocketHeader::Opcode const opcode = header.opcode();
        bool const control = opcode == WebSocketHeader::CloseFrameCode || opcode == WebSocketHeader::PingFrameCode ||
                             opcode == WebSocketHeader::PongFrameCode;
        // Set once, at the first frame of a message: later fragments do not extend it, and control
        // frames neither start nor move it.
        if (!control && !inProgress)
            m_messageDeadlineMs = dvrSteadyClock::nowMs() + dvr::WebSocketLimits::messageDeadlineMs;
        // Longer payloads carry their length in extra bytes after the first two. A payload of 300
        // bytes, for example, is sent with the two bytes 0x01 0x2C.
        if (std::uint32_t const needed = header.neededPayloadBytes(); needed > 0) {
            if (!readExactly(scratch, needed)) {
                stop();
                return result;
            }
            header.setPayloadLength(scratch, sizeof scratch);
        }
        if (header.isMasked()) {
            if (!readExactly(scratch, 4)) {
                stop();
                return result;
            }
            header.setMaskingKey(scratch, 4);
        }
        if (control) {
            if (header.payloadLength() > sc_maxControlPayload) {
                stop();
                dropOverlong();
                return result;
            }
            std::uint8_t payload[sc_maxControlPayload];
            auto const length = static_cast<std::uint32_t>(header.payloadLength());
            if (!readExactly(payload, length)) {
                stop();
                return result;
            }
            if (header.isMasked())
                header.mask(payload, length);
            handleControlFrame(header, payload, length);
            // Control frames may arrive between the fragments of a message, so the buffer, the
            // position and the progress flag stay as they are.
            continue;
        }
        std::uint64_t const total = (inProgress ? message.payloadLength() : 0) + header.payloadLength();
        // Tested before any memory is reserved or payload read. With the default bound, a fragment
        // of 600,000 bytes followed by one announcing 500,000 gives 1,100,000 and drops the
        // connection. The first test also catches a 64-bit length so large that the sum would wrap
        // round to a small number.
        if (header.payloadLength() > 0xFFFFFFFFull || total > m_maxMessageBytes) {
            stop();
            dropOverlong();
            return result;
        }
        auto const length = static_cast<std::uint32_t>(header.payloadLength());
        bool const starts = opcode != WebSocketHeader::ContinuationFrameCode;
        if (starts && !inProgress) {
            message = header;
            inProgress = true;
            position = 0;
            // At least one byte, so that an empty binary message still has a block.
            buffer = static_cast<std::uint8_t*>(std::malloc(std::max<std::uint32_t>(length, 1)));
            if (buffer == nullptr) {
                stop();
                return result;
            }
        } else {
            if (starts && !header.isFinalFragment()) {
                stop();
                return result;
            }
            // A continuation with no message begun has nothing to be appended to.
            if (!inProgress || buffer == nullptr) {
                stop();
                return result;
            }
            // Keeps the running sum in the first frame's header, where the size test for the next
            // fragment reads it.
            message.setPayloadLength(static_cast<std::uint64_t>(position) + length);
            auto* const grown =
                static_cast<std::uint8_t*>(std::realloc(buffer, std::max<std::uint32_t>(position + length, 1)));
            // The result is held apart from buffer because a failed realloc leaves the old block
            // allocated, and stop still has to free it.
            if (grown == nullptr) {
                stop();
                return result;
            }
            buffer = grown;
        }
        if (!readExactly(buffer + position, length)) {
            stop();
            return result;
        }
        // Each fragment has its own masking key, applied from that fragment's first byte, so it is
        // unmasked alone and not as part of the joined message.
        if (header.isMasked())
            header.mask(buffer + position, length);
        position += length;
        if (!header.isFinalFragment())
            continue;
        // The message is whole, so time spent inflating or converting it no longer counts, and the
        // stop calls below merely free the buffer.
        m_messageDeadlineMs = 0;

        // Uses the first frame's header, since a continuation's opcode does not tell text from
        // binary.
        result.setHeader(message);
        for (WebSocketExtension const* extension : m_extensions) {
            if (extension->processRequest(result, buffer, position)) {
                stop();
                return result;
            }
        }
        if (message.isTextFrame()) {
            result.setText(dvr::UString::fromUTF8(std::string(reinterpret_cast<char const*>(buffer), position)));
            stop();
        } else {
            // The block passes to the frame; clearing the pointer keeps it from being freed here
            // as well.
            result.setData(buffer, position, true);
            buffer = nullptr;
        }
        return result;
    }
}

void WebSocket::handleControlFrame(WebSocketHeader const& header, std::uint8_t const* payload, std::uint32_t length)
{
    switch (header.opcode()) {
    case WebSocketHeader::CloseFrameCode: {
        std::string const frame = WebSocketHeader(true, WebSocketHeader::CloseFrameCode, 0, false).header();
        bool closedNow = false;
        {
            std::lock_guard guard(m_sendLock);
            State const now = m_state.load();
            if (now == ClosingState) {
                // This is the peer's answer to our own close frame. Kind 31 was raised when close
                // sent that frame, so it is not raised again.
                m_state = ClosedState;
            } else if (now == OpenState) {
                bool failed = false;
                // The outcome is not examined: whether or not the answer went out, the state
                // becomes closed and one notification is due.
                writeLocked(reinterpret_cast<std::uint8_t const*>(frame.data()), static_cast<std::uint32_t>(frame.size()), failed);
                m_state = ClosedState;
                closedNow = true;
            }
        }
        if (closedNow)
            notify(DVR_NOTIFY_WS_CLOSED);
        break;
    }
    case WebSocketHeader::PingFrameCode: {
        std::string pong = WebSocketHeader(true, WebSocketHeader::PongFrameCode, length, false).header();
        // Header and payload are joined into one buffer so that the pong goes out in a single
        // send, with no other frame in between.
        pong.append(reinterpret_cast<char const*>(payload), length);
        send(pong);
        break;
    }
    case WebSocketHeader::PongFrameCode:
        notify(DVR_NOTIFY_WS_PONG);
        break;
    default:
        break;
    }
}

// The thread's whole life: handshake, then messages until waitForMessage returns an empty frame or
// an end is requested, then a close frame if the connection is still open. Observers run on this
// thread, so a slow one delays the next read, pings included.
void WebSocket::Entry()
{
    if (m_state.load() != OpenState && !doOpen()) {
        m_state = ClosedState;
        notify(DVR_NOTIFY_ERROR);
    } else {
        bool leftEarly = false;
        for (;;) {
            WebSocketFrame message = waitForMessage();
            if (!message.hasTextData() && !message.hasBinaryData())
                break;
            // Another thread may have called close while this message was being read; it is then
            // discarded, because messages are delivered only while open.
            if (m_state.load() != OpenState) {
                leftEarly = true;
                break;
            }
            if (TestDestroy())
                break;
            notify(DVR_NOTIFY_CHANGED, &message);
        }
        if (!leftEarly && m_state.load() == OpenState)
            close();
    }
    // Nothing is read any more; the thread waits for its owner's end.
    std::unique_lock lock(m_threadLock);
    // The condition covers an end requested before this point, for instance from a notification,
    // as well as wake-ups that come from cut.
    m_endWake.wait(lock, [this] { return m_endRequested.load(); });
}
