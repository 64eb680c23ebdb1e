// Error reports that wait for an observer's choice.
#include "runtime/notify_error_data.h"

#include <wx/thread.h>

dvrNotifyErrorData::dvrNotifyErrorData(wxString const& message, wxSemaphore* semaphore)
    : m_message(message), m_semaphore(semaphore)
{
}

bool dvrNotifyErrorData::retryDespiteError(dvrNotifier& reporter, wxString const& message)
{
    wxSemaphore answered(0, 1);
    dvrNotifyErrorData report(message, &answered);
    report.getOptions().push_back("Ignore");
    report.getOptions().push_back("Retry");
    report.selectOption(0);

    reporter.notify(DVR_NOTIFY_ERROR, &report);

    // Nobody took the report on: nobody will answer, so waiting would never end.
    if (!report.hasUserSelection())
        return false;
    answered.Wait();
    return report.getChoice() == 1;
}
