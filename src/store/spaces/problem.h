// Problem: one diagnosed fault of the storage configuration, with the solutions it offers.
#pragma once

#include "runtime/notifier.h"
#include "runtime/observer.h"
#include "runtime/shared_object.h"
#include "text/ustring.h"

#include <utility>
#include <vector>

class Solution;

// One thing wrong with the storage configuration: a label, a description with its consequences, a
// fixed priority, whether it may be fixed without asking, its automatic fix and the solutions a user
// can pick. It observes its solutions: when one succeeds the problem counts as resolved (for good)
// and passes DVR_NOTIFY_CHANGED on to its own observers, its container among them.
//
// Texts are looked up in the message catalogue each time they are asked for, so a change of language
// shows at the next call. Made with new by a container's updateProblems and shared through
// dvrSharedObject handles. Runs on the calling thread; no locks of its own.
class Problem : public dvrObserver, public dvrNotifier {
public:
    Problem();
    // Stops observing its solutions and drops them.
    ~Problem() override;

    // The statement, followed by "\n\n", the translated word "Consequences", ":\n" and the
    // consequences when there are any; the statement alone when there are none.
    dvr::UString description() const;
    virtual dvr::UString shortDescription() const = 0;
    // A fixed number per kind of problem.
    virtual int priority() const = 0;
    // Rebuilds the list of solutions (with clearSolutions and addSolution).
    virtual void updateSolutions() = 0;
    virtual bool autoFixable() const = 0;
    // Runs the automatic fix; false when the kind has none or the fix failed.
    virtual bool autoFix() = 0;

    // Copies of the handles of the solutions, in order.
    std::vector<dvrSharedObject<Solution>> solutions() const;
    bool isResolved() const { return m_resolved; }

    // Any notification (its solutions send DVR_NOTIFY_CHANGED on success) marks the problem resolved
    // and is passed on, flag unchanged and without data, to its own observers.
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag) override;

protected:
    // The statement (what is wrong) and the consequences (what it causes, perhaps how to fix it),
    // translated; either may be empty.
    virtual std::pair<dvr::UString, dvr::UString> doDescription() const = 0;

    // Takes ownership of a solution (null is ignored), appends it and observes it.
    void addSolution(Solution* solution);
    // Stops observing every solution and empties the list.
    void clearSolutions();

private:
    std::vector<dvrSharedObject<Solution>> m_solutions;
    bool m_resolved = false;
};
