// Timing of building and writing entity trees and setting sets of growing size.
//
// Usage: bench_entity_tree   prints, for trees of 10, 1,000 and 100,000 entities (groups of at most
// 100 elements, each entity with two properties) the time to build the tree and to write it as entity
// rows, and for setting sets of 10, 1,000 and 100,000 settings the time to build the set and to write
// its "set" lines, each with the cost per member so that linear growth shows as a flat column. A last
// block builds one flat group of 10, 100 and 1,000 entities: every addition copies the group's
// map, so its cost per member grows with the group.
#include "objects/entity.h"
#include "objects/entity_group.h"
#include "objects/entity_serializer.h"
#include "objects/property.h"
#include "objects/setting_set.h"
#include "objects/tests/core_services_fake.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <sstream>

namespace {

using Clock = std::chrono::steady_clock;

// Keeps the optimiser from dropping work whose result is otherwise unused.
volatile std::size_t sink = 0;

class Leaf : public dvrEntity {
public:
    Leaf(dvrEntityPath const& path, bool initialized) : dvrEntity(path, initialized) {}

    dvrProperty<int> state{this, "state", 0};
    dvrProperty<dvr::UString> label{this, "label", dvr::UString()};
};

class Branch : public dvrEntity {
public:
    Branch(dvrEntityPath const& path, bool initialized) : dvrEntity(path, initialized) {}

    dvrEntityGroup<Leaf> leaves{this, "leaves"};
};

class Root : public dvrEntity {
public:
    Root() : dvrEntity(dvrEntityPath(), true) {}

    dvrEntityGroup<Branch> branches{this, "branches"};
    dvrEntityGroup<Leaf> flat{this, "flat"};
};

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void print(char const* what, std::size_t members, double ms, std::size_t bytes)
{
    std::printf("%-28s %8zu members %10.2f ms %9.3f us/member %10zu bytes\n", what, members, ms,
                ms * 1000.0 / static_cast<double>(members), bytes);
}

// members leaves in branches of at most 100, each leaf with its two properties set.
void entityTree(std::size_t members)
{
    std::size_t const fanOut = 100;
    auto const start = Clock::now();
    auto root = std::make_unique<Root>();
    std::size_t made = 0;
    for (std::size_t b = 0; made < members; ++b) {
        auto branch = root->branches.add(dvr::UString::format("%d", static_cast<int>(b)), boost::none, true)
                          .dynamicCast<Branch>();
        for (std::size_t l = 0; l < fanOut && made < members; ++l, ++made) {
            auto leaf = branch->leaves.add(dvr::UString::format("%d", static_cast<int>(l)), boost::none, false)
                            .dynamicCast<Leaf>();
            leaf->state.setValue(static_cast<int>(made));
            leaf->label.setValue("camera view");
            leaf->init();
        }
    }
    double const built = msSince(start);

    auto const written = Clock::now();
    std::ostringstream rows;
    dvrEntitySerializer serializer(rows, "+", "=", "\n", dvrEntityPath(), dvrEntityPath());
    root->for_each(serializer);
    double const writing = msSince(written);
    sink = sink + rows.str().size();

    print("entity tree: build", members, built, 0);
    print("entity tree: write rows", members, writing, rows.str().size());
}

void flatGroup(std::size_t members)
{
    auto const start = Clock::now();
    auto root = std::make_unique<Root>();
    for (std::size_t i = 0; i < members; ++i)
        root->flat.add(dvr::UString::format("%d", static_cast<int>(i)), boost::none, true);
    print("one flat group: build", members, msSince(start), 0);
}

// members settings, integers and texts by turns, with values set silently.
void settingSet(std::size_t members)
{
    auto const start = Clock::now();
    dvrSettingSet set;
    set.setType("camera");
    for (std::size_t i = 0; i < members; ++i) {
        dvr::UString const name = dvr::UString::format("setting%d", static_cast<int>(i));
        set.addHidden(name, i % 2 == 0 ? DVR_VALUE_INT : DVR_VALUE_STRING);
    }
    for (std::size_t i = 0; i < members; ++i) {
        if (i % 2 == 0)
            set.setIn(static_cast<unsigned>(i), static_cast<int>(i));
        else
            set.setSn(static_cast<unsigned>(i), "a text value");
    }
    double const built = msSince(start);

    auto const written = Clock::now();
    dvr::UString lines;
    std::size_t const bytes = set.collectSettings(lines, dvr::UString("bench"));
    double const writing = msSince(written);
    sink = sink + bytes;

    print("setting set: build", members, built, 0);
    print("setting set: write lines", members, writing, bytes);
}

} // namespace

int main()
{
    // A program without a core: the silent setters' save requests go nowhere.
    objects_fixture::WithoutCore const withoutCore;
    for (std::size_t members : {10U, 1'000U, 100'000U})
        entityTree(members);
    for (std::size_t members : {10U, 1'000U, 100'000U})
        settingSet(members);
    for (std::size_t members : {10U, 100U, 1'000U})
        flatGroup(members);
    return 0;
}
