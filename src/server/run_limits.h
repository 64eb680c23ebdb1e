// dvrServerRunLimits: the runs of the limited request kinds one connection has in progress.
#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>

class dvrServerRequest;

// Counts the runs in progress of each limit class a request kind declared in the request table
// (dvr::RunLimit): SQL runs per query key, frame reads and minute lists. Owned by the connection
// (dvrServerThread). The connection thread starts runs; the scheduler worker that ran a request, or
// the connection thread when the scheduler refused it, ends them. counterLock guards the counts; the
// connection's requestLock and a task's runLock may be held around it, and nothing is taken under it.
class dvrServerRunLimits {
public:
    // Runs of one SQL query key, of frame reads and of minute lists that may be in progress at a time.
    static constexpr int maxSqlPerKey = 2;
    static constexpr int maxReadFrames = 3;
    static constexpr int maxMinuteLists = 1;

    // Raises the count of the request's limit class when it is below its limit; false when the run
    // must wait (the class then remembers that a run is held back). A request of no limit class
    // always starts.
    bool tryStart(dvrServerRequest const& request);
    // Lowers the count that tryStart raised for the request. True when a run of the same class was
    // held back since its last stop: the connection loop must look again, as that run may start now
    // (the mark is cleared).
    bool stop(dvrServerRequest const& request);

private:
    std::mutex counterLock;
    std::map<std::string, int> runningSqlByKey; // guarded by counterLock
    int runningReadframes = 0;                  // guarded by counterLock
    int runningMinutelist = 0;                  // guarded by counterLock
    // A run was held back by its limit: by SQL query key, and for frame reads and minute lists.
    std::set<std::string> heldBackSql; // guarded by counterLock
    bool heldBackReadframes = false;   // guarded by counterLock
    bool heldBackMinutelist = false;   // guarded by counterLock
};
