// dvr::LinkRequests: the request table of a recorder link, its queues for the client thread, the ids
// the remote recorder runs and the client thread's wake-up.
#pragma once

#include "objects/response_handler.h"
#include "runtime/shared_object.h"
#include "text/ustring.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace dvr {

// One entry of the request table.
struct LinkRequest {
    UString text;
    dvrSharedObject<dvrResponseHandler> handler;
    // Repeat interval in ms sent with the request; negative: answered once.
    std::int32_t interval = 0;
    // The entry leaves the table when its first answer arrives.
    bool once = false;
    // Sent again after every login of the link.
    bool renewAfterLogin = false;
};

// The requests of one link by id (from 1; 0 is never used), the ids whose frames and deletions the
// client thread still has to write, the ids the remote recorder is believed to run, and the wake-up
// of the client thread. Owned by the link (dvrDevice_client), which decides when a request may be
// entered or written; it outlives a lost link. Any thread enters, sends and deletes; the client thread
// takes the queues, delivers answers and waits for work.
//
// Locks, in this order: the table's recursive lock (mutex(), also held by callers around what find
// answers), the active-ids lock, the wake-up lock. Each method takes the locks it needs itself; the
// link's connection mutex comes before all three, the link's write lock may be taken under the table's.
class LinkRequests {
public:
    LinkRequests() = default;
    LinkRequests(LinkRequests const&) = delete;
    LinkRequests& operator=(LinkRequests const&) = delete;

    // The bytes of a request frame ("request", id, interval and the byte length of the text on one
    // line after a CR LF, then the text) and of a request deletion.
    static std::string frame(std::uint32_t id, LinkRequest const& request);
    static std::string deletionLine(std::uint32_t id);

    std::recursive_mutex& mutex() const { return m_mutex; }
    // The next id; after a wrap of the counter it starts again at 1, never 0.
    std::uint32_t takeId();
    void enter(std::uint32_t id, LinkRequest const& request);
    // Removes the entry; false when there was none. The entry ends under the table's lock.
    bool erase(std::uint32_t id);
    // Drops every entry (the link closes for good).
    void clear();
    // The stored request of the id, or null; the caller holds mutex() while it uses the answer.
    LinkRequest const* find(std::uint32_t id) const;
    // The handler that receives an answer to the id, or null; an entry answered once leaves the table.
    dvrSharedObject<dvrResponseHandler> takeAnswerHandler(std::uint32_t id);
    // The ids of the entries sent again after a login, in the order of their ids.
    std::vector<std::uint32_t> renewedIds() const;
    // A login succeeded: from now on each entry goes out once on this login. The entries renewed
    // after a login are taken for the renewal (takeRenewal) and count as sent already, so that a
    // sender that entered one just before the login does not send it a second time.
    void startLogin();
    // The ids the latest login renews, once; empty afterwards.
    std::vector<std::uint32_t> takeRenewal();
    // True when the id's frame has not gone out since the latest login, and claims it; false for a
    // second send of the same id (the server would run it twice and answer it twice).
    bool claimSend(std::uint32_t id);

    // The queues of the client thread: frames to write and deletions to write, each in order.
    void queueSend(std::uint32_t id);
    void queueDeletion(std::uint32_t id);
    void takeQueues(std::deque<std::uint32_t>& send, std::deque<std::uint32_t>& remove);

    // Whether the server is believed to run the request: from the moment it is sent (markActive)
    // until it is missing from two reports of the server's live requests (receiveActive) in a row.
    bool isActive(std::uint32_t id) const;
    void markActive(std::uint32_t id);
    void receiveActive(std::set<std::uint32_t> ids);
    // Forgets the id in both reports (the request ended).
    void forgetActive(std::uint32_t id);
    // Forgets every id (the link closed).
    void clearActive();

    // Counts one wake-up of the client thread.
    void wakeUp();
    // Waits up to limit for a wake-up and consumes it; false when none came.
    bool waitForWork(std::chrono::milliseconds limit);

private:
    mutable std::recursive_mutex m_mutex; // guards the six below
    std::map<std::uint32_t, LinkRequest> m_requests;
    std::uint32_t m_nextId = 1;
    std::deque<std::uint32_t> m_sendQueue;
    std::deque<std::uint32_t> m_deleteQueue;
    std::set<std::uint32_t> m_sentThisLogin;
    std::vector<std::uint32_t> m_renewal;

    mutable std::mutex m_activeLock; // guards the two below
    std::set<std::uint32_t> m_activeIds;
    std::set<std::uint32_t> m_previousActiveIds;

    std::mutex m_wakeLock; // guards m_wakeCount
    std::condition_variable m_wake;
    unsigned m_wakeCount = 0;
};

} // namespace dvr
