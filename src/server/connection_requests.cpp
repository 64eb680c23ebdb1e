// The request list of one recorder protocol connection.
#include "server/connection_requests.h"

#include <algorithm>
#include <mutex>

// Keeps a connection's requests in arrival order behind a reader-writer lock: adding and deleting
// take it exclusively, listing ids and measuring share it. The list holds shared handles, so
// deleting an entry does not destroy a request that a running task still holds.
void dvrConnectionRequests::add(dvrSharedObject<dvrServerRequest> const& request)
{
    std::unique_lock lock(requestLock);
    requestList.push_back(request);
}

void dvrConnectionRequests::remove(std::uint32_t id)
{
    std::unique_lock lock(requestLock);
    auto const found = std::find_if(requestList.begin(), requestList.end(),
                                    [id](dvrSharedObject<dvrServerRequest> const& r) { return r->id == id; });
    if (found != requestList.end())
        requestList.erase(found);
}

void dvrConnectionRequests::removeFinished()
{
    std::unique_lock lock(requestLock);
    // Only the finished flag counts here; a repeating request between two runs stays in the list.
    requestList.remove_if([](dvrSharedObject<dvrServerRequest> const& request) { return request->finished; });
}

void dvrConnectionRequests::listIds(std::set<unsigned>& ids)
{
    std::shared_lock lock(requestLock);
    for (dvrSharedObject<dvrServerRequest> const& request : requestList)
        ids.insert(request->id);
}

void dvrConnectionRequests::measure(std::size_t& count, std::size_t& textBytes)
{
    std::shared_lock lock(requestLock);
    for (dvrSharedObject<dvrServerRequest> const& request : requestList) {
        // Adds to the caller's values without clearing them, so both must start at zero for a
        // plain total.
        ++count;
        textBytes += request->text().size();
    }
}
