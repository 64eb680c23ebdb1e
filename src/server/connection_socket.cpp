// The socket of one recorder protocol connection.
#include "server/connection_socket.h"

#include "network/network.h"
#include "server/server_request.h"

// Threads share one socket handle by copying it under networkLock and working on the copy, so a
// slow write never holds up get or take. Writers that may wait come through holdSending, which
// flushes the tail before their own bytes; sendWithoutWaiting is what creates a tail. tailWaiting
// mirrors whether the tail is empty, so hasTail can answer without sendLock.
dvrConnectionSocket::dvrConnectionSocket(dvrSharedObject<dvrNetwork> const& network_, std::int64_t nowMs)
    : network(network_), encrypted(network_ && network_->isEncrypted()), lastActivity(nowMs)
{
}

dvrSharedObject<dvrNetwork> dvrConnectionSocket::get() const
{
    std::lock_guard lock(networkLock);
    return network;
}

dvrSharedObject<dvrNetwork> dvrConnectionSocket::take()
{
    // Starts empty, so the swap hands out the old handle and empties network in one step; a second
    // call answers an empty handle.
    dvrSharedObject<dvrNetwork> taken;
    std::lock_guard lock(networkLock);
    std::swap(taken, network);
    return taken;
}

void dvrConnectionSocket::disconnect()
{
    if (dvrSharedObject<dvrNetwork> const socket = get())
        socket->disconnect();
}

std::unique_lock<std::recursive_mutex> dvrConnectionSocket::holdSending()
{
    std::unique_lock lock(sendLock);
    sendTail();
    return lock;
}

bool dvrConnectionSocket::sendWithoutWaiting(dvrNetwork& socket, std::span<std::string_view const> pieces)
{
    int const written = socket.sendAvailable(pieces);
    if (written < 0)
        return false;
    // Finds where the socket stopped. With pieces of 10, 50 and 5 bytes and 25 written, the first
    // is passed over (skip 15), the second leaves its last 35 bytes, and skip 0 keeps the third
    // whole: a tail of 40.
    auto skip = static_cast<std::size_t>(written);
    for (std::string_view const piece : pieces) {
        if (skip >= piece.size()) {
            skip -= piece.size();
            continue;
        }
        tail.append(piece.substr(skip));
        skip = 0;
    }
    tailWaiting.store(!tail.empty());
    return true;
}

void dvrConnectionSocket::sendTail()
{
    if (!tailWaiting.load())
        return;
    // On a failed write the socket is closed and the rest of the frame is of no use.
    if (dvrSharedObject<dvrNetwork> const socket = get())
        socket->sendData(tail.data(), static_cast<unsigned>(tail.size()), nullptr);
    // Cleared after a failed write or without a socket too, so that the next holder of sendLock
    // doesn't send the same bytes again.
    tail.clear();
    tail.shrink_to_fit();
    tailWaiting.store(false);
}

bool dvrConnectionSocket::sendReply(std::string const& text)
{
    dvrSharedObject<dvrNetwork> const socket = get();
    if (!socket)
        return false;
    auto const sending = holdSending();
    return socket->sendText(text, nullptr) > 0;
}

std::optional<dvrIPAddress> dvrConnectionSocket::remoteAddress() const
{
    dvrSharedObject<dvrNetwork> const socket = get();
    if (!socket || !socket->isSocketGood())
        return std::nullopt;
    return socket->getRemoteAddress();
}

std::string dvrConnectionSocket::peerHost() const
{
    std::optional<dvrIPAddress> const address = remoteAddress();
    return address ? address->getHost().getUTF8() : std::string("unknown");
}

std::int64_t dvrConnectionSocket::activityTime() const
{
    std::lock_guard lock(activityLock);
    return lastActivity;
}

void dvrConnectionSocket::touchActivity()
{
    std::lock_guard lock(activityLock);
    lastActivity = dvr::serverNowMs();
}
