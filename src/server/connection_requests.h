// dvrConnectionRequests: the requests one recorder protocol connection holds, in the order they came.
#pragma once

#include "runtime/shared_object.h"
#include "server/server_request.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <set>
#include <shared_mutex>

// The request list of one connection, owned by the connection (dvrServerThread). The receiver thread
// adds and deletes requests; the connection thread walks the list on every pass and drops the
// finished ones; request tasks and the receiver reset the buffering requests. requestLock guards the
// list and is held (shared) over a whole walk: the connection thread starts runs under it, so the
// run-limit counters, the task lists and a request's own locks nest inside it.
class dvrConnectionRequests {
public:
    void add(dvrSharedObject<dvrServerRequest> const& request);
    // Deletes the first request with the id; nothing when there is none.
    void remove(std::uint32_t id);
    // Deletes the requests marked finished.
    void removeFinished();
    // Adds the ids of every request held.
    void listIds(std::set<unsigned>& ids);
    // The number of requests held and the bytes of their texts.
    void measure(std::size_t& count, std::size_t& textBytes);
    // Calls visit(request) for every request, under the shared lock.
    template <typename Visit> void forEach(Visit&& visit)
    {
        std::shared_lock lock(requestLock);
        for (dvrSharedObject<dvrServerRequest>& request : requestList)
            visit(request);
    }

private:
    std::shared_mutex requestLock;
    std::list<dvrSharedObject<dvrServerRequest>> requestList; // guarded by requestLock
};
