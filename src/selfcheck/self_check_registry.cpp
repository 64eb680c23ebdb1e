// The list of the daemon's built-in check cases, ordered by group rank, then by registration.
#include "selfcheck/self_check_registry.h"

#include <algorithm>
#include <vector>

namespace dvr {

namespace {

struct Registered {
    UnitTest::Test* check;
    int rank;
};

// Made on first use, so registrars of every source file may run in any order during static
// initialisation. Never destroyed: the cases it points to live until exit as well.
struct Registry {
    std::vector<Registered> pending;
    UnitTest::TestList list;
    bool built = false;
};

Registry& registry()
{
    static Registry* const instance = new Registry;
    return *instance;
}

} // namespace

SelfCheckAdder::SelfCheckAdder(UnitTest::Test& check, SelfCheckGroup const& group)
{
    if (group.list != nullptr) {
        group.list->Add(&check);
        return;
    }
    Registry& r = registry();
    if (r.built)
        r.list.Add(&check);
    else
        r.pending.push_back({&check, group.rank});
}

UnitTest::TestList const& getSelfChecks()
{
    Registry& r = registry();
    if (!r.built) {
        std::stable_sort(r.pending.begin(), r.pending.end(),
                         [](Registered const& a, Registered const& b) { return a.rank < b.rank; });
        for (Registered const& entry : r.pending)
            r.list.Add(entry.check);
        r.pending.clear();
        r.built = true;
    }
    return r.list;
}

} // namespace dvr
