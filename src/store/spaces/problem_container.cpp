// Problem containers: the list of problems, its notices and the automatic fixing.
#include "store/spaces/problem_container.h"

#include "store/spaces/problem.h"
#include "store/spaces/solution.h"

#include <algorithm>

ProblemContainer::~ProblemContainer()
{
    detachNotifiers();
    for (dvrSharedObject<Problem> const& problem : m_problems)
        problem->removeObserver(this, DVR_NOTIFY_CHANGED);
}

void ProblemContainer::addProblem(Problem* problem)
{
    if (problem == nullptr)
        return;
    dvrSharedObject<Problem> handle(problem);
    handle->updateSolutions();
    handle->addObserver(this, DVR_NOTIFY_CHANGED);
    m_problems.push_back(handle);
    notify(DVR_NOTIFY_CHANGED);
}

void ProblemContainer::removeProblem(dvrSharedObject<Problem> const& problem)
{
    if (!problem.isValid())
        return;
    problem->removeObserver(this, DVR_NOTIFY_CHANGED);
    auto const found = std::find(m_problems.begin(), m_problems.end(), problem);
    if (found == m_problems.end())
        return;
    m_problems.erase(found);
    notify(DVR_NOTIFY_CHANGED);
}

void ProblemContainer::clearProblems()
{
    for (dvrSharedObject<Problem> const& problem : m_problems)
        problem->removeObserver(this, DVR_NOTIFY_CHANGED);
    m_problems.clear();
    notify(DVR_NOTIFY_CHANGED);
}

std::vector<dvrSharedObject<Problem>> ProblemContainer::problems() const
{
    return unresolvedProblems();
}

std::vector<dvrSharedObject<Problem>> ProblemContainer::unresolvedProblems() const
{
    std::vector<dvrSharedObject<Problem>> open;
    for (dvrSharedObject<Problem> const& problem : m_problems) {
        if (!problem->isResolved())
            open.push_back(problem);
    }
    return open;
}

bool ProblemContainer::hasUnresolvedProblems() const
{
    return std::any_of(m_problems.begin(), m_problems.end(),
                       [](dvrSharedObject<Problem> const& problem) { return !problem->isResolved(); });
}

void ProblemContainer::fixAllAutoFixable()
{
    // A fix that reports success but leaves its problem in place (the probes and the disk disagree)
    // would otherwise repeat for ever; no real configuration needs this many rounds.
    constexpr int maxRounds = 64;
    bool fixed = true;
    for (int round = 0; fixed && round < maxRounds; ++round) {
        fixed = false;
        updateProblems();
        // A copy: a fix may change the list under the walk.
        std::vector<dvrSharedObject<Problem>> const walk = m_problems;
        for (dvrSharedObject<Problem> const& problem : walk) {
            if (problem->autoFixable() && problem->autoFix()) {
                fixed = true;
                break;
            }
        }
    }
}

void ProblemContainer::receiveNotify(dvrNotifier*, dvrNotifyFlag flag)
{
    notify(flag);
}
