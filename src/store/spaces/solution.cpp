// Running a solution and reporting its success.
#include "store/spaces/solution.h"

bool Solution::execute(Progress const& progress)
{
    bool const done = onExecute(progress);
    if (done)
        notify(DVR_NOTIFY_CHANGED);
    return done;
}
