// dvr::LinkDayLists: the callers of one link that wait for the remote recorder's days with recordings.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <set>

namespace dvr {

// The "getdaylist" questions of one link that a caller still waits for, by request id, each with the
// set its caller lent for the answer. Owned by the link (dvrDevice_client). The asking callers (any
// thread but the link's client thread) lend, look and forget; the client thread delivers. Its lock
// guards the table alone; the answer is written into the lent set under it, so a caller reads its set
// only once its entry is gone.
class LinkDayLists {
public:
    LinkDayLists() = default;
    LinkDayLists(LinkDayLists const&) = delete;
    LinkDayLists& operator=(LinkDayLists const&) = delete;

    // Enters the question of the id with the set that takes its answer; the caller keeps the set
    // alive until the entry is gone (isWaiting false, or after forget).
    void lend(std::uint32_t id, std::set<int>& days);
    // Whether the question of the id still waits for its answer.
    bool isWaiting(std::uint32_t id) const;
    // Ends the wait without an answer; a later answer for the id is dropped.
    void forget(std::uint32_t id);
    // The answer of the id (zero-terminated; changed in place by the token splitter): the count, then
    // that many days, separated by blanks or line ends; reading stops at the first missing or
    // malformed day. Fills the lent set and ends the wait. An answer whose count is missing or no
    // number changes nothing; one for a question nobody waits for any more is dropped.
    void deliver(std::uint32_t id, unsigned char* data);

private:
    mutable std::mutex m_lock; // guards m_waiters
    // Request id to the set its waiting caller lent; an entry lives while its caller waits.
    std::map<std::uint32_t, std::set<int>*> m_waiters;
};

} // namespace dvr
