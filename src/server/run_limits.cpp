// The per-connection counts of runs in progress by limit class.
#include "server/run_limits.h"

#include "server/server_request.h"

#include <utility>

// Holds a connection's limited requests to a fixed number of simultaneous runs. tryStart() either
// raises a count or leaves a held-back mark, and stop() lowers the count and hands the mark back,
// so the caller knows to look again. A successful tryStart() needs exactly one stop(), and a
// refused one needs none.
bool dvrServerRunLimits::tryStart(dvrServerRequest const& request)
{
    dvr::RunLimit const limit = request.runLimit();
    if (limit == dvr::RunLimit::None)
        return true;
    std::lock_guard lock(counterLock);
    switch (limit) {
    case dvr::RunLimit::Sql: {
        std::string const key = request.sqlQueryKey();
        int& running = runningSqlByKey[key];
        if (running >= maxSqlPerKey) {
            // With a limit of 2, a third run of the same key is refused and only its key is noted,
            // the count staying at 2.
            heldBackSql.insert(key);
            return false;
        }
        ++running;
        return true;
    }
    case dvr::RunLimit::ReadFrames:
        if (runningReadframes >= maxReadFrames) {
            heldBackReadframes = true;
            return false;
        }
        ++runningReadframes;
        return true;
    case dvr::RunLimit::MinuteList:
        if (runningMinutelist >= maxMinuteLists) {
            heldBackMinutelist = true;
            return false;
        }
        ++runningMinutelist;
        return true;
    case dvr::RunLimit::None:
        break;
    }
    return true;
}

bool dvrServerRunLimits::stop(dvrServerRequest const& request)
{
    dvr::RunLimit const limit = request.runLimit();
    if (limit == dvr::RunLimit::None)
        return false;
    std::lock_guard lock(counterLock);
    switch (limit) {
    case dvr::RunLimit::Sql: {
        std::string const key = request.sqlQueryKey();
        --runningSqlByKey[key];
        // erase() reports and clears the mark in one step: of two stops after a single refusal,
        // the first answers true and the second false.
        return heldBackSql.erase(key) > 0;
    }
    case dvr::RunLimit::ReadFrames:
        --runningReadframes;
        return std::exchange(heldBackReadframes, false);
    case dvr::RunLimit::MinuteList:
        --runningMinutelist;
        return std::exchange(heldBackMinutelist, false);
    case dvr::RunLimit::None:
        break;
    }
    return false;
}
