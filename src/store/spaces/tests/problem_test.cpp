// Tests of the problem model: descriptions, the resolution chain from solution to container, list
// changes and their notices, and the automatic fixing loop.
#include "runtime/observer.h"
#include "store/spaces/problem.h"
#include "store/spaces/problem_container.h"
#include "store/spaces/solution.h"

#include <UnitTest++/UnitTest++.h>

#include <functional>

using dvr::UString;

namespace {

// A solution whose runs answer from a list of outcomes; a failure sets its error text.
class ScriptedSolution : public Solution {
public:
    explicit ScriptedSolution(std::vector<bool> outcomes)
        : Solution(dvr::US("Do it"), dvr::US("Fix")), m_outcomes(std::move(outcomes))
    {
    }

    bool onExecute(Progress progress) override
    {
        bool const outcome = m_outcomes.at(m_runs++);
        if (progress && progress(100))
            return false;
        if (!outcome)
            setError(UString::fromUTF8("failure " + std::to_string(m_runs)));
        return outcome;
    }

private:
    std::vector<bool> m_outcomes;
    std::size_t m_runs = 0;
};

class FakeProblem : public Problem {
public:
    FakeProblem(UString statement, UString consequences, std::function<bool()> fix = {})
        : m_statement(std::move(statement)), m_consequences(std::move(consequences)), m_fix(std::move(fix))
    {
    }

    UString shortDescription() const override { return dvr::US("Fake"); }
    int priority() const override { return 1; }
    void updateSolutions() override
    {
        clearSolutions();
        addSolution(new ScriptedSolution({false, true}));
    }
    bool autoFixable() const override { return static_cast<bool>(m_fix); }
    bool autoFix() override { return m_fix && m_fix(); }

protected:
    std::pair<UString, UString> doDescription() const override { return {m_statement, m_consequences}; }

private:
    UString m_statement;
    UString m_consequences;
    std::function<bool()> m_fix;
};

// A container whose examination is a function the test sets; counts its runs.
class FakeContainer : public ProblemContainer {
public:
    void updateProblems() override
    {
        ++updates;
        clearProblems();
        if (examine)
            examine(*this);
    }

    std::function<void(FakeContainer&)> examine;
    int updates = 0;
};

// Counts DVR_NOTIFY_CHANGED notices of one notifier.
struct Counter : dvrObserver {
    explicit Counter(dvrNotifier& notifier) : m_notifier(notifier) { notifier.addObserver(this, DVR_NOTIFY_CHANGED); }
    ~Counter() override { m_notifier.removeObserver(this, DVR_NOTIFY_CHANGED); }
    void receiveNotify(dvrNotifier*, dvrNotifyFlag flag) override
    {
        if (flag == DVR_NOTIFY_CHANGED)
            ++count;
    }
    dvrNotifier& m_notifier;
    int count = 0;
};

} // namespace

SUITE(Problems)
{
    TEST(DescriptionAddsConsequencesOnlyWhenThereAreAny)
    {
        FakeProblem const bare(dvr::US("The folder is missing."), UString());
        CHECK_EQUAL("The folder is missing.", bare.description().getUTF8());
        FakeProblem const full(dvr::US("The folder is missing."), dvr::US("Nothing is recorded."));
        CHECK_EQUAL("The folder is missing.\n\nConsequences:\nNothing is recorded.", full.description().getUTF8());
    }

    TEST(ASuccessfulSolutionResolvesItsProblemThroughToTheContainer)
    {
        FakeContainer container;
        container.addProblem(new FakeProblem(dvr::US("a"), UString()));
        container.addProblem(new FakeProblem(dvr::US("b"), UString()));
        Counter containerNotices(container);
        dvrSharedObject<Problem> const first = container.problems().at(0);
        Counter problemNotices(*first);
        dvrSharedObject<Solution> const solution = first->solutions().at(0);
        Counter solutionNotices(*solution);

        // A failure notifies nobody and keeps its error text.
        CHECK(!solution->execute());
        CHECK_EQUAL("failure 1", solution->error().getUTF8());
        CHECK_EQUAL(0, solutionNotices.count);
        CHECK(!first->isResolved());

        CHECK(solution->execute());
        CHECK_EQUAL(1, solutionNotices.count);
        CHECK_EQUAL(1, problemNotices.count);
        CHECK_EQUAL(1, containerNotices.count);
        CHECK(first->isResolved());
        CHECK_EQUAL("failure 1", solution->error().getUTF8()); // a success does not clear it

        // Still held, no longer handed out.
        CHECK_EQUAL(1u, container.problems().size());
        CHECK_EQUAL("b", container.problems().at(0)->description().getUTF8());
        CHECK(container.hasUnresolvedProblems());
        dvrSharedObject<Solution> const second = container.problems().at(0)->solutions().at(0);
        second->execute();
        CHECK(second->execute());
        CHECK(!container.hasUnresolvedProblems());
        CHECK(container.problems().empty());
    }

    TEST(ProgressAskingToStopMakesTheRunFail)
    {
        ScriptedSolution solution({true});
        Counter notices(solution);
        CHECK(!solution.execute([](int percent) { return percent == 100; }));
        CHECK_EQUAL(0, notices.count);
    }

    TEST(ListChangesNotifyTheContainersObservers)
    {
        FakeContainer container;
        Counter notices(container);
        container.clearProblems(); // even when empty
        CHECK_EQUAL(1, notices.count);

        container.addProblem(new FakeProblem(dvr::US("a"), UString()));
        CHECK_EQUAL(2, notices.count);
        dvrSharedObject<Problem> const kept = container.problems().at(0);

        dvrSharedObject<Problem> const stranger(new FakeProblem(dvr::US("x"), UString()));
        container.removeProblem(stranger);
        CHECK_EQUAL(2, notices.count);
        CHECK_EQUAL(1u, container.problems().size());

        container.removeProblem(kept);
        CHECK_EQUAL(3, notices.count);
        CHECK(container.problems().empty());
        CHECK(!container.hasUnresolvedProblems());

        // A removed problem no longer reaches the container.
        kept->solutions().at(0)->execute();
        kept->solutions().at(0)->execute();
        CHECK(kept->isResolved());
        CHECK_EQUAL(3, notices.count);
    }

    TEST(FixAllRebuildsAfterEachSuccessfulFixAndStopsWhenNoneSucceeds)
    {
        FakeContainer container;
        int broken = 2;  // fixed one at a time
        int attempts = 0;
        container.examine = [&](FakeContainer& self) {
            // A fix that always fails comes first: the walk goes on past it.
            self.addProblem(new FakeProblem(dvr::US("stuck"), UString(), [&] {
                ++attempts;
                return false;
            }));
            self.addProblem(new FakeProblem(dvr::US("manual"), UString()));
            if (broken > 0)
                self.addProblem(new FakeProblem(dvr::US("fixable"), UString(), [&] {
                    --broken;
                    return true;
                }));
        };
        container.fixAllAutoFixable();
        CHECK_EQUAL(0, broken);
        CHECK_EQUAL(3, container.updates);
        CHECK_EQUAL(3, attempts);

        FakeContainer quiet;
        quiet.fixAllAutoFixable();
        CHECK_EQUAL(1, quiet.updates);
    }
}
