// The lines a recorder link sends besides requests (written at once, queued for the client thread,
// or put in its dome slot), speaker clips in one line, and the link's frame cache and view position.
#include "link/device_client.h"

#include "link/client_framing.h"
#include "link/client_thread.h"
#include "network/network.h"
#include "store/frame_cache.h"
#include "tools/base64.h"

#include <wx/log.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace {

using State = dvrConnection::State;

// How much of a line the debug log shows.
constexpr std::size_t loggedBytes = 60;

// The words of a "set" line before its value: "console set <kind> <id> <name> <type> ".
constexpr int setLineWordsBeforeValue = 6;

// The line as the debug log shows it. The role switch carries the stored password, and a "set" line
// may carry a password or another secret the remote object keeps: whether the remote setting is
// secret is not known here, so no "set" line shows its value.
std::string loggedForm(std::string const& line)
{
    std::string_view const text(line);
    if (text.starts_with("switchroles"))
        return "switchroles...";
    if (text.starts_with("console set ")) {
        std::size_t at = 0;
        for (int word = 0; word < setLineWordsBeforeValue && at != std::string_view::npos; ++word) {
            at = text.find(' ', at);
            if (at != std::string_view::npos)
                ++at;
        }
        if (at != std::string_view::npos && at < text.size())
            return std::string(text.substr(0, std::min(at, loggedBytes))) + "...";
    }
    if (text.size() > loggedBytes)
        return std::string(text.substr(0, loggedBytes)) + "...";
    return line;
}

} // namespace

// Logs an outgoing line at debug level, without the password of a role switch or the value of
// a "set" line.
void dvrDevice_client::logOutgoing(std::string const& line) const
{
    if (wxLog::IsLevelEnabled(wxLOG_Debug, wxLOG_COMPONENT))
        wxLogDebug("[CLIENT] Sending message %s", wxString::FromUTF8(loggedForm(line)));
}

// Writes the text as one command line (CR LF before and after) at once on the calling thread;
// true when it was written. False, nothing sent, unless the link is handshaking or connected
// (also while a lost link is handshaking again) and its socket is good. The text is sent as
// given: callers make sure it holds no line break of its own.
bool dvrDevice_client::sendMessage(dvr::UString const& text)
{
    dvrSharedObject<dvrConnection> const link = getConnection();
    State const state = link->getState();
    if (state != State::Handshaking && state != State::Connected && state != State::LostHandshaking)
        return false;
    std::string const line = text.getUTF8();
    logOutgoing(line);
    // A link object without a connection of its own (a test's stand-in) answers for itself.
    if (dvrSharedObject<dvrNetwork> const network = link->getClient(); network && !network->isSocketGood())
        return false;
    std::lock_guard lock(m_connection.writeLock());
    return link->sendBytes("\r\n" + line + "\r\n");
}

// A line for the client thread's text slot, replacing one not yet written (dome control: only
// the newest position matters). Only while connected and with a client thread; false otherwise.
bool dvrDevice_client::sendDomeMessage(dvr::UString const& line)
{
    dvrSharedObject<dvrConnection> const link = getConnection();
    if (link->getState() != State::Connected)
        return false;
    if (!dvr::client::isPureAscii(line.getUTF8().c_str()))
        wxFAIL_MSG("isPureAscii(msg.getUTF8().c_str())");
    std::shared_ptr<dvrClientThread> const thread = link->getThread();
    if (!thread)
        return false;
    thread->setTextCmd(dvr::UString::fromUTF8("\r\n" + line.getUTF8() + "\r\n"));
    return true;
}

// Queues a line for the client thread, in order; with a non-empty key only the newest line of
// that key is sent. Only while connected and with a client thread; false otherwise.
bool dvrDevice_client::queueMessage(dvr::UString const& line, dvr::UString const& key)
{
    dvrSharedObject<dvrConnection> const link = getConnection();
    if (link->getState() != State::Connected)
        return false;
    std::shared_ptr<dvrClientThread> const thread = link->getThread();
    if (!thread)
        return false;
    thread->queueCmd(dvr::UString::fromUTF8("\r\n" + line.getUTF8() + "\r\n"), key);
    return true;
}

// Sends the name, the length of the base64 text of the bytes and that text as one line
// (sendMessage): the whole clip in one line.
bool dvrDevice_client::sendBinary(dvr::UString const& name, unsigned char const* bytes, unsigned count)
{
    std::string const encoded = dvr::base64encode(bytes, count);
    return sendMessage(dvr::UString::fromUTF8(name.getUTF8() + " " + std::to_string(encoded.size()) + " " + encoded));
}

// Registers or unregisters a reader of the frame cache (its own address); the link keeps the
// remote feed open while one is registered and useFrameCache() holds.
void dvrDevice_client::requireFrameCache(bool require, void const* requester)
{
    m_frameCache.require(require, requester);
}

// "framecache" as it was when the link was last opened.
bool dvrDevice_client::useFrameCache() const
{
    return m_frameCache.isUsed();
}

// Retires the current cache and publishes a new empty one (sequence 0).
void dvrDevice_client::resetFrameCache()
{
    m_frameCache.reset();
}

// The cache current now; a later reset may replace it, which its holders see as not volatile.
dvrSharedObject<dvrFrameCache const> dvrDevice_client::getFrameCache() const
{
    return m_frameCache.published();
}
