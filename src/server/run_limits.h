// dvrServerRunLimits: the runs of the limited request kinds one connection has in progress.
#pragma once

#include <map>
#include <mutex>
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
    // must wait. A request of no limit class always starts.
    bool tryStart(dvrServerRequest const& request);
    // Lowers the count that tryStart raised for the request.
    void stop(dvrServerRequest const& request);

private:
    std::mutex counterLock;
    std::map<std::string, int> runningSqlByKey; // guarded by counterLock
    int runningReadframes = 0;                  // guarded by counterLock
    int runningMinutelist = 0;                  // guarded by counterLock
};
