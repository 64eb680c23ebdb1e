// The per-connection counts of runs in progress by limit class.
#include "server/run_limits.h"

#include "server/server_request.h"

bool dvrServerRunLimits::tryStart(dvrServerRequest const& request)
{
    dvr::RunLimit const limit = request.runLimit();
    if (limit == dvr::RunLimit::None)
        return true;
    std::lock_guard lock(counterLock);
    switch (limit) {
    case dvr::RunLimit::Sql: {
        int& running = runningSqlByKey[request.sqlQueryKey()];
        if (running >= maxSqlPerKey)
            return false;
        ++running;
        return true;
    }
    case dvr::RunLimit::ReadFrames:
        if (runningReadframes >= maxReadFrames)
            return false;
        ++runningReadframes;
        return true;
    case dvr::RunLimit::MinuteList:
        if (runningMinutelist >= maxMinuteLists)
            return false;
        ++runningMinutelist;
        return true;
    case dvr::RunLimit::None:
        break;
    }
    return true;
}

void dvrServerRunLimits::stop(dvrServerRequest const& request)
{
    dvr::RunLimit const limit = request.runLimit();
    if (limit == dvr::RunLimit::None)
        return;
    std::lock_guard lock(counterLock);
    switch (limit) {
    case dvr::RunLimit::Sql:
        --runningSqlByKey[request.sqlQueryKey()];
        break;
    case dvr::RunLimit::ReadFrames:
        --runningReadframes;
        break;
    case dvr::RunLimit::MinuteList:
        --runningMinutelist;
        break;
    case dvr::RunLimit::None:
        break;
    }
}
