// dvr::LinkConnectionHandle: the current link object of a recorder link and the locks around it.
#pragma once

#include "link/link_connection.h"
#include "runtime/shared_object.h"

#include <mutex>
#include <vector>

namespace dvr {

// The link object a recorder link is in now, those its state changes replaced and not yet dropped,
// and the write lock of the link. Owned by the link (dvrDevice_client), which changes the state under
// mutex() (the connection mutex) on whichever thread changes it; any thread reads the current object.
//
// Locks, in this order: the link's opener mutex, mutex() (recursive; taken before the request table's
// and the forwarding's locks), the handle lock (taken last, by current() and install() alone: a reader
// holds either lock). The write lock is held around every unit written to the link and never while
// taking another.
class LinkConnectionHandle {
public:
    explicit LinkConnectionHandle(dvrSharedObject<dvrConnection> initial) : m_current(std::move(initial)) {}
    LinkConnectionHandle(LinkConnectionHandle const&) = delete;
    LinkConnectionHandle& operator=(LinkConnectionHandle const&) = delete;

    std::recursive_mutex& mutex() const { return m_mutex; }
    std::mutex& writeLock() { return m_writeLock; }

    // The current link object, under the handle lock alone: holders of other locks (a proxy's, the
    // request table's) read the link while a state change holds mutex() and calls into them.
    dvrSharedObject<dvrConnection> current() const;
    // The current link object, for a caller that holds mutex().
    dvrSharedObject<dvrConnection> const& held() const { return m_current; }
    // Makes the link object current; the one it replaces is kept until takeRetired. Under mutex().
    void install(dvrSharedObject<dvrConnection> link);
    // The replaced link objects, for the caller to drop outside mutex(); takes mutex() itself.
    std::vector<dvrSharedObject<dvrConnection>> takeRetired();

private:
    mutable std::recursive_mutex m_mutex; // guards the two below
    mutable std::mutex m_handleLock;
    dvrSharedObject<dvrConnection> m_current;
    std::vector<dvrSharedObject<dvrConnection>> m_retired;
    std::mutex m_writeLock;
};

} // namespace dvr
