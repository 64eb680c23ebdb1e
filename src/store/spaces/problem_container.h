// ProblemContainer: the holder of the problems found in one part of the storage configuration.
#pragma once

#include "runtime/notifier.h"
#include "runtime/observer.h"
#include "runtime/shared_object.h"

#include <vector>

class Problem;

// The base of the recording spaces and their container: it examines itself in updateProblems and
// keeps the problems found, in the order they were added. It observes each of them and tells its own
// observers DVR_NOTIFY_CHANGED (no data) whenever its list changes or one of its problems is
// resolved. Resolved problems stay in the list until the next updateProblems but are no longer
// handed out.
//
// Runs on the calling thread; no locks of its own. Windows may keep copies of problem handles while
// the container rebuilds its list.
class ProblemContainer : public dvrObserver, public dvrNotifier {
public:
    ProblemContainer() = default;
    ~ProblemContainer() override;

    // Rebuilds the list: by convention clearProblems, then addProblem for each problem found.
    virtual void updateProblems() = 0;

    // Takes ownership of a problem (null is ignored): builds its solutions, observes it, appends it
    // and notifies.
    void addProblem(Problem* problem);
    // Stops observing the problem; when it is in the list, removes it and notifies. A problem that is
    // not in the list changes nothing and notifies nothing.
    void removeProblem(dvrSharedObject<Problem> const& problem);
    // Stops observing and drops every problem, then notifies, even when the list was empty.
    void clearProblems();

    // The unresolved problems, in list order.
    std::vector<dvrSharedObject<Problem>> unresolvedProblems() const;
    std::vector<dvrSharedObject<Problem>> problems() const;
    bool hasUnresolvedProblems() const;

    // Rebuilds the list and runs the automatic fix of each auto-fixable problem in order; after the
    // first fix that succeeds the configuration has changed, so the list is rebuilt and the walk
    // starts again. A failed fix goes on with the next problem. Returns when a walk fixes nothing, or
    // after 64 rounds.
    void fixAllAutoFixable();

    // Passes the flag on to the container's own observers.
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag) override;

private:
    std::vector<dvrSharedObject<Problem>> m_problems;
};
