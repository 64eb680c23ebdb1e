// Solution: one action that resolves a storage problem.
#pragma once

#include "runtime/notifier.h"
#include "text/ustring.h"

#include <functional>

// One action a user may pick to resolve a problem of the storage configuration (create a folder, move
// the database, ...). A successful run notifies DVR_NOTIFY_CHANGED (no data) to its observers: that is
// how the problem that offered it learns of the success. A failing run keeps its error text and
// notifies nothing. Labels are translated once, when the solution is made.
//
// Made with new by a problem and owned through dvrSharedObject handles (the problem's list and the
// copies a window holds). Runs on the calling thread; no locks of its own.
class Solution : public dvrNotifier {
public:
    // The progress callback of a run: called with the percentage done (at most 100) before each step;
    // true asks the run to stop, leaving the remaining steps undone (the run then returns false).
    using Progress = std::function<bool(int)>;

    Solution(dvr::UString description, dvr::UString shortDescription)
        : m_description(std::move(description)), m_shortDescription(std::move(shortDescription))
    {
    }

    // Runs onExecute and, when it succeeded, notifies the observers once. The error text is not
    // cleared first: after a failure and then a success, error() still gives the failure's text.
    bool execute(Progress const& progress);
    bool execute() { return execute(Progress()); }

    // Whether a front end must ask for confirmation first (it destroys recordings or files).
    virtual bool isDestructive() const { return false; }

    dvr::UString description() const { return m_description; }
    dvr::UString shortDescription() const { return m_shortDescription; }
    dvr::UString error() const { return m_error; }

protected:
    // The action itself; calls progress only when it is not empty.
    virtual bool onExecute(Progress progress) = 0;

    void setDescription(dvr::UString text) { m_description = std::move(text); }
    void setShortDescription(dvr::UString text) { m_shortDescription = std::move(text); }
    void setError(dvr::UString text) { m_error = std::move(text); }

private:
    dvr::UString m_description;
    dvr::UString m_shortDescription;
    dvr::UString m_error;
};
