// dvrNotifyErrorData: notification data with which a worker reports an error, offers options to go
// on, and waits for an observer's choice.
#pragma once

#include "runtime/notifier.h"

#include <wx/string.h>

#include <atomic>
#include <vector>

class wxSemaphore;

// An error report raised with DVR_NOTIFY_ERROR. The reporter owns it (usually on its stack) and the
// semaphore it waits on; the report lives until the reporter has read the choice.
//
// How an observer answers, in its receiveNotify and before it returns:
//  - right away: selectOption, setUserSelection(true), then post the semaphore;
//  - later (a user is asked): setUserSelection(true) at once, to say that an answer will come, and
//    selectOption plus a post of the semaphore when the answer is known. The reporter then waits
//    for that post without a time limit, so such an observer must always answer.
// After its post an observer no longer touches the report: the reporter may be gone with it.
// An observer that does not mark the report leaves it unanswered; when nobody marks it, the
// reporter does not wait and the option selected beforehand stands.
//
// Threads: the answer may come from any thread; the choice and the mark may be read while an
// answering thread writes them. The message and the options are set by the reporter before it
// raises the report and only read afterwards.
class dvrNotifyErrorData : public dvrNotifyData
{
public:
    // semaphore: what the reporter waits on (not owned); may be null for a report nobody waits for.
    dvrNotifyErrorData(wxString const& message, wxSemaphore* semaphore);

    wxString const& getMessage() const { return m_message; }

    // The options offered, in order; an option is chosen by its index.
    std::vector<wxString>& getOptions() { return m_options; }
    std::vector<wxString> const& getOptions() const { return m_options; }

    void selectOption(unsigned option) { m_choice.store(option); }
    unsigned getChoice() const { return m_choice.load(); }

    // Set by an observer that answers, or will answer, the report.
    void setUserSelection(bool selected) { m_userSelection.store(selected); }
    bool hasUserSelection() const { return m_userSelection.load(); }

    wxSemaphore* getSemaphore() { return m_semaphore; }

    // The reporter's side for an error that may be retried: raises DVR_NOTIFY_ERROR on reporter with
    // message and the options "Ignore" (0, selected) and "Retry" (1), waits for the answer when an
    // observer has marked the report, and answers true when "Retry" was chosen. Without an
    // observer that marks the report it answers false at once: go on despite the error.
    static bool retryDespiteError(dvrNotifier& reporter, wxString const& message);

private:
    wxString m_message;
    std::atomic<bool> m_userSelection{false};
    wxSemaphore* m_semaphore;
    std::vector<wxString> m_options;
    std::atomic<unsigned> m_choice{0};
};
