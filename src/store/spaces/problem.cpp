// Problems: their description, their solutions and the resolution notice.
#include "store/spaces/problem.h"

#include "store/spaces/solution.h"

#include <wx/intl.h>

// Joins a problem's two texts into one description and ties the problem to the solutions it
// offers. Solutions enter through addSolution, and a notice from one of them reaches
// receiveNotify, which passes it on.
Problem::~Problem()
{
    detachNotifiers();
    clearSolutions();
}

Problem::Problem() = default;

dvr::UString Problem::description() const
{
    auto const [statement, consequences] = doDescription();
    if (consequences.empty())
        return statement;
    dvr::UString const word = dvr::UString::fromWX(wxGetTranslation("Consequences"));
    return dvr::UString::fromUTF8(statement.getUTF8() + "\n\n" + word.getUTF8() + ":\n" + consequences.getUTF8());
}

void Problem::receiveNotify(dvrNotifier*, dvrNotifyFlag flag)
{
    // Set before notify, so an observer that asks isResolved in its handler already gets true.
    m_resolved = true;
    notify(flag);
}

void Problem::addSolution(Solution* solution)
{
    if (solution == nullptr)
        return;
    dvrSharedObject<Solution> handle(solution);
    handle->addObserver(this, DVR_NOTIFY_CHANGED);
    m_solutions.push_back(handle);
}

std::vector<dvrSharedObject<Solution>> Problem::solutions() const
{
    return m_solutions;
}

void Problem::clearSolutions()
{
    // Observation ends while the list still holds a handle to each solution.
    for (dvrSharedObject<Solution> const& solution : m_solutions)
        solution->removeObserver(this, DVR_NOTIFY_CHANGED);
    m_solutions.clear();
}
