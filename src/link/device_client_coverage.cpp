// What a recorder link knows of the remote recorder's recordings: the frame cache fed from the remote
// recorder's report of newly recorded frames, and the days of a month that hold recordings.
#include "link/device_client.h"

#include "link/client_framing.h"
#include "store/frame_cache.h"
#include "tools/abort_checker.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace {

using State = dvrConnection::State;

// How long a waiting day-list caller sleeps between two looks at its answer.
constexpr std::chrono::milliseconds dayListPoll{10};

// The repeat interval of the frame-cache feed, in ms.
constexpr std::int32_t feedInterval = 40;

// Whether a question sent on the link whose client thread was sent can still be answered: the link
// that carries it is still the current one and logged in. Answers never outlive their link (the
// question is not renewed after a login), so a closed, lost or replaced link ends the wait.
bool stillCarries(dvrSharedObject<dvrConnection> const& link, std::weak_ptr<dvrClientThread> const& sent)
{
    if (link->getState() != State::Connected)
        return false;
    std::shared_ptr<dvrClientThread> const current = link->getThread();
    return !sent.owner_before(current) && !current.owner_before(sent);
}

} // namespace

// ---- frame cache feed ----

// Opens or ends the feed of the frame cache; called by the client thread on every pass, with the
// id of the feed that thread keeps open (0: none). The feed ("observerecordings
// includeoptionalinfo", every 40 ms) is open while a requester is registered and useFrameCache()
// holds, from the login on; ending it deletes the request and resets the cache. Before the login
// (the remote recorder would refuse the request) the id stays 0 and a later pass tries again.
void dvrDevice_client::keepFrameCacheFeed(std::uint32_t& feedId)
{
    // The remote recorder refuses every request but the handshake's before the login, and a refused
    // feed would never be asked for again: the feed waits for the login.
    if (getConnectionState() != State::Connected)
        return;
    bool const wanted = m_frameCache.requesters() > 0 && m_frameCache.isUsed();
    if (wanted && feedId == 0) {
        feedId = processRequest(handler(&dvrDevice_client::receiveRecordings),
                                dvr::US("observerecordings includeoptionalinfo"), feedInterval, false, false, true);
    } else if (!wanted && feedId != 0) {
        deleteRequests(feedId);
        feedId = 0;
        resetFrameCache();
    }
}

// The answers of the feed, on the client thread: the first NUL-ended record is the number of the
// oldest frame the remote recorder still reports; a number above the current cache's start replaces
// the cache by one from that number on (with the entries it still holds). Each further NUL-ended
// record is one frame, appended at the cache's end; a full cache is replaced by a copy with room
// for Capacity more. An answer whose first record is missing or no number changes nothing;
// records that do not read are skipped; an unended record ends the answer.
void dvrDevice_client::receiveRecordings(unsigned char* data, unsigned length, unsigned)
{
    char const* const text = reinterpret_cast<char const*>(data);
    char const* const end = text + length;
    char const* const firstEnd = std::find(text, end, '\0');
    if (firstEnd == end || firstEnd == text)
        return;
    // Digits only: a number that reads whole is plain ASCII, so no further check of its encoding.
    std::uint64_t front = 0;
    auto const [stop, error] = std::from_chars(text, firstEnd, front);
    if (error != std::errc() || stop != firstEnd)
        return;

    std::lock_guard lock(m_frameCache.cacheMutex());
    dvrSharedObject<dvrFrameCache> cache = m_frameCache.current();
    if (!cache) {
        cache = dvrSharedObject<dvrFrameCache>(new dvrFrameCache(front, dvrClientFrameCache::Capacity));
        m_frameCache.replace(cache);
    } else if (front > cache->getLowerBound()) {
        // The remote recorder reports no frame before the number any more: neither does the cache.
        cache = dvrSharedObject<dvrFrameCache>(new dvrFrameCache(front, *cache, cache->getCapacity()));
        m_frameCache.replace(cache);
    }
    for (char const* record = firstEnd + 1; record < end;) {
        char const* const recordEnd = std::find(record, end, '\0');
        if (recordEnd == end)
            break;
        std::int64_t number = 0;
        // The row's own record number does not place it: rows go to the cache's end in the order sent.
        dvrDataIndex index;
        if (dvr::client::parseRecordingHeader(record, number, index) && !cache->push(index)) {
            cache = dvrSharedObject<dvrFrameCache>(
                new dvrFrameCache(*cache, cache->getCapacity() + dvrClientFrameCache::Capacity));
            m_frameCache.replace(cache);
            cache->push(index);
        }
        record = recordEnd + 1;
    }
}

// ---- day list ----

// Fills days with the days (1 to 31) of the month (1 to 12) of the year on which the remote
// recorder holds recordings its login may see. Blocks until the answer arrives, abort (when given)
// reports an abort, or the link that carried the question closes or is replaced; then days holds
// what had arrived (nothing unless the answer came). Returns at once, days unchanged, unless the
// link is logged in. Never on the client thread, which delivers the answer.
void dvrDevice_client::getDayList(int year, int month, std::set<int>& days, dvrAbortChecker* abort)
{
    // Before the login the remote recorder would refuse the question, and nothing would end the wait.
    dvrSharedObject<dvrConnection> const link = getConnection();
    if (link->getState() != State::Connected)
        return;
    std::weak_ptr<dvrClientThread> const sent = link->getThread();
    dvr::UString const text =
        dvr::UString::fromUTF8("getdaylist " + std::to_string(month) + " " + std::to_string(year));
    std::uint32_t const id = processRequest(handler(&dvrDevice_client::receiveDayList), text, -1, true, false, false);
    if (id == 0)
        return;
    m_dayLists.lend(id, days);
    sendRequest(id);
    for (;;) {
        if (!m_dayLists.isWaiting(id))
            return;
        if ((abort != nullptr && abort->checkForAbort()) || !stillCarries(getConnection(), sent))
            break;
        std::this_thread::sleep_for(dayListPoll);
    }
    m_dayLists.forget(id);
    // Nobody waits for the answer any more: the remote recorder may stop looking for it.
    deleteRequests(id);
}
