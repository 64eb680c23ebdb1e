// The abort checker that asks the calling thread.
#include "tools/abort_checker.h"

#include <wx/thread.h>

bool dvrThreadAbortChecker::checkForAbort()
{
    wxThread* const thread = wxThread::This();
    if (thread == nullptr)
        return false;
    return thread->TestDestroy();
}
