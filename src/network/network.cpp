// The connection abstraction: filter routing, line reading and the traffic counters.
#include "network/network.h"

#include "network/network_bsdsockets.h"
#include "runtime/statistic.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace {

// Routes a connection's traffic through its filter when one is connected, and otherwise straight
// to the do... methods of the socket implementation. connectFilter gives the filter two functions
// that lead back to those raw methods, so outgoing data passes from caller to filter to socket,
// and incoming data the other way. Text sending and line reading are built on the routed calls and
// work the same with or without a filter. The two counters are shared by the whole process, not
// kept per connection.
dvr::Statistic s_totalReceived(dvr::UString("TCP traffic (in)"), dvr::UString("bytes"), 0);
dvr::Statistic s_totalSent(dvr::UString("TCP traffic (out)"), dvr::UString("bytes"), 0);

// Both the longest single wait of receiveLine and the unit in which it counts down its time-out.
constexpr auto linePause = std::chrono::milliseconds(5);

} // namespace

namespace dvrnet {

void Filter::setSendRecv(SendFunction send, ReceiveFunction receive)
{
    m_send = std::move(send);
    m_receive = std::move(receive);
}

// The answer of a filter that cannot look ahead; receiveLine then reads byte by byte.
unsigned Filter::peekData(void*, unsigned) const
{
    return 0;
}

} // namespace dvrnet

dvrNetwork::dvrNetwork() = default;

// The implementation's destructor has closed the socket already; only the filter is left.
dvrNetwork::~dvrNetwork() = default;

bool dvrNetwork::checkForAbort()
{
    return !doIsSocketGood();
}

int dvrNetwork::sendData(void const* data, unsigned length, dvrAbortChecker* abort)
{
    if (m_filter)
        return m_filter->send(static_cast<unsigned char const*>(data), length);
    return doSendData(data, length, abort);
}

int dvrNetwork::sendAvailable(std::span<std::string_view const> pieces)
{
    if (!m_filter)
        return doSendAvailable(pieces);
    int sent = 0;
    for (std::string_view const piece : pieces) {
        // An empty piece must be skipped, because a send result of 0 counts as failure below. The
        // pieces "ab", "" and "cde" give 5.
        if (piece.empty())
            continue;
        if (m_filter->send(reinterpret_cast<unsigned char const*>(piece.data()), static_cast<unsigned>(piece.size())) <= 0)
            return -1;
        sent += static_cast<int>(piece.size());
    }
    return sent;
}

// The plain way for a socket without a combined send: one doSendData per piece. After -1, earlier
// pieces may already have gone out.
int dvrNetwork::doSendAvailable(std::span<std::string_view const> pieces)
{
    int sent = 0;
    for (std::string_view const piece : pieces) {
        if (piece.empty())
            continue;
        if (doSendData(piece.data(), static_cast<unsigned>(piece.size()), nullptr) <= 0)
            return -1;
        sent += static_cast<int>(piece.size());
    }
    return sent;
}

int dvrNetwork::sendText(char const* text, dvrAbortChecker* abort)
{
    return sendData(text, static_cast<unsigned>(std::strlen(text)), abort);
}

// Goes through the C string, so the text ends at its first zero byte.
int dvrNetwork::sendText(std::string const& text, dvrAbortChecker* abort)
{
    return sendText(text.c_str(), abort);
}

int dvrNetwork::receiveData(void* buffer, unsigned length, dvrAbortChecker* abort, bool returnEarly,
                            dvrIPAddress* sender)
{
    if (m_filter)
        return m_filter->acquireData(buffer, length, abort, returnEarly, sender);
    return doReceiveData(buffer, length, abort, returnEarly, sender);
}

int dvrNetwork::receiveLine(char* buffer, unsigned size, dvrAbortChecker* abort, int timeoutMs)
{
    if (size == 0)
        return -1;
    // Keeps two threads from sharing out one line between them; receiveData called directly does
    // not take this lock.
    std::lock_guard lock(m_lineLock);
    int remainingMs = timeoutMs;
    int result = 0;
    int crAt = -1;
    unsigned i = 1;
    while (i < size) {
        if ((abort != nullptr && abort->checkForAbort()) || !doIsSocketGood())
            return -1;
        if (!hasData()) {
            waitForData(static_cast<int>(linePause.count()));
            // -1 waits without limit. Otherwise each round without data costs 5 ms of the budget,
            // which arriving bytes do not refill: 12 goes to 7, 2, then -3 and fails in the third
            // round.
            if (timeoutMs != -1) {
                remainingMs -= static_cast<int>(linePause.count());
                if (remainingMs <= 0)
                    return -1;
            }
            continue;
        }
        // The bytes that can be seen ahead are taken up to the line's end in one read, never beyond
        // it: what follows the line (a payload, the next line) stays for the next reader.
        char* const position = buffer + i - 1;
        // At most size - i bytes, which leaves room for the terminator. The bytes are only looked
        // at here; the read below takes them from the stream into the same place.
        unsigned take = peekData(position, size - i);
        if (take > 0) {
            auto const* const end = static_cast<char const*>(std::memchr(position, '\n', take));
            if (end != nullptr)
                take = static_cast<unsigned>(end - position) + 1;
        } else {
            // Nothing can be seen ahead, so a single byte is taken; a larger read could swallow
            // data behind the line's end.
            take = 1;
        }
        if (receiveData(position, take, abort, false, nullptr) != static_cast<int>(take))
            return -1;
        for (char const* const last = position + take; buffer + i - 1 < last;) {
            char* const at = buffer + i - 1;
            if (*at == '\r') {
                crAt = static_cast<int>(i - 1);
                result = static_cast<int>(i);
                ++i;
                continue;
            }
            if (*at == '\n') {
                // A CR belongs to the ending only when it stands directly before the LF. For "AB",
                // CR, LF the CR is at index 2 and i is 4, so it matches; a CR followed by another
                // character stays in the text.
                if (crAt >= 0 && static_cast<unsigned>(crAt) == i - 2) {
                    buffer[crAt] = '\0';
                    return result;
                }
                *at = '\0';
                return static_cast<int>(i);
            }
            crAt = -1;
            result = static_cast<int>(i);
            ++i;
        }
    }
    // The buffer filled up before a line end came: the stored part is terminated and the rest of
    // the line stays unread for the next call.
    buffer[i - 1] = '\0';
    return result;
}

unsigned dvrNetwork::peekData(void* buffer, unsigned length)
{
    if (m_filter)
        return m_filter->peekData(buffer, length);
    return doPeekData(buffer, length);
}

bool dvrNetwork::hasData()
{
    // The filter may hold bytes it has already taken from the socket, so it is asked first; the
    // socket alone could look empty while data is ready.
    if (m_filter && m_filter->hasData())
        return true;
    return doHasData();
}

bool dvrNetwork::waitForData(int timeoutMs)
{
    if (m_filter && m_filter->hasData())
        return true;
    return doWaitForData(timeoutMs);
}

// Without data this sleeps the full time and returns false without looking again, so callers must
// ask hasData afterwards, as receiveLine does.
bool dvrNetwork::doWaitForData(int timeoutMs)
{
    if (doHasData())
        return true;
    if (timeoutMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
    return false;
}

unsigned dvrNetwork::doPeekData(void*, unsigned)
{
    return 0;
}

bool dvrNetwork::isSocketGood() const
{
    return doIsSocketGood();
}

bool dvrNetwork::disconnect()
{
    return doDisconnect();
}

void dvrNetwork::connectFilter(dvrnet::Filter* filter)
{
    (void)m_filter.release();
    m_filter.reset(filter);
    if (filter == nullptr)
        return;
    // The functions call the raw methods, because sendData and receiveData would lead back into
    // the filter without end. They hold this connection's address, so it must outlive the filter's
    // use of them.
    filter->setSendRecv(
        [this](unsigned char const* data, unsigned length, dvrAbortChecker* abort) {
            return doSendData(data, length, abort);
        },
        [this](unsigned char* data, unsigned length, dvrAbortChecker* abort, bool returnEarly, dvrIPAddress* sender) {
            return doReceiveData(data, length, abort, returnEarly, sender);
        });
}

void dvrNetwork::disconnectFilter()
{
    (void)m_filter.release();
}

// Only sets a mark; connecting or disconnecting a filter does not change it.
void dvrNetwork::setEncrypted()
{
    m_encrypted = true;
}

bool dvrNetwork::isEncrypted() const
{
    return m_encrypted;
}

dvrIPAddress dvrNetwork::getRemoteAddress() const
{
    return doGetRemoteAddress();
}

dvrIPAddress dvrNetwork::getLocalAddress() const
{
    return doGetLocalAddress();
}

dvr::Statistic& dvrNetwork::totalReceived()
{
    return s_totalReceived;
}

dvr::Statistic& dvrNetwork::totalSent()
{
    return s_totalSent;
}

// The object is new and not recorded here, so the caller has to delete it; the same holds for the
// server's create.
dvrNetworkClient* dvrNetworkClient::create()
{
    return new dvrNetworkClient_bsdsockets();
}

dvrNetworkServer* dvrNetworkServer::create()
{
    return new dvrNetworkServer_bsdsockets();
}
