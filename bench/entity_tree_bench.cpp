// Timing of building and writing entity trees and setting sets of growing size.
//
// Usage: bench_entity_tree   prints, for trees of 10, 1,000 and 100,000 entities (groups of at most
// 100 elements, each entity with two properties) the time to build the tree and to write it as entity
// rows, and for setting sets of 10, 1,000 and 100,000 settings the time to build the set and to write
// its "set" lines, each with the cost per member so that linear growth shows as a flat column.
//
// A last block fills one flat group. Adding one entity at a time copies the group's map for each,
// so its cost per member grows with the group (the baseline, at 1,000 to 4,000 members); adding them
// all with one addAll, and applying entity rows of a whole group (the entity file's load), copy the
// map once and grow linearly up to 100,000 members. Entities are large (an error entity takes about
// 30 KB), so the first touch of fresh memory can outweigh the work measured: addAll and the rows run
// once untimed before each timed run, with the allocator told to keep freed memory, so every timed
// run reuses memory already touched.
#include "objects/entity.h"
#include "objects/entity_group.h"
#include "objects/entity_manager.h"
#include "objects/entity_parser.h"
#include "objects/entity_serializer.h"
#include "objects/property.h"
#include "objects/setting_set.h"

#include <chrono>
#include <climits>
#include <cstdio>
#include <malloc.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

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

// The baseline: one add per entity, each copying the group's map.
void flatGroupOneByOne(std::size_t members)
{
    auto const start = Clock::now();
    auto root = std::make_unique<Root>();
    for (std::size_t i = 0; i < members; ++i)
        root->flat.add(dvr::UString::format("%d", static_cast<int>(i)), boost::none, true);
    sink = sink + root->flat.getElements()->size();
    print("flat group: add one by one", members, msSince(start), 0);
}

// The same entities made first and put in with one addAll.
void flatGroupAll(std::size_t members, bool report)
{
    auto const start = Clock::now();
    auto root = std::make_unique<Root>();
    std::vector<dvrSharedObject<Leaf>> leaves;
    leaves.reserve(members);
    for (std::size_t i = 0; i < members; ++i) {
        dvrEntityId const id(dvr::UString::format("%d", static_cast<int>(i)), boost::none);
        leaves.emplace_back(new Leaf(root->flat.getPath().getChild(id), true));
    }
    root->flat.addAll(leaves);
    double const ms = msSince(start);
    sink = sink + root->flat.getElements()->size();
    if (report)
        print("flat group: addAll", members, ms, 0);
}

// Entity rows of one group of errors, each with a property row, applied as the entity file's load
// applies its rows.
void flatGroupRows(std::size_t members, bool report)
{
    std::string rows;
    for (std::size_t i = 0; i < members; ++i) {
        std::string const path = "errors/e" + std::to_string(i);
        rows += "+" + path + "\n=" + path + "/description=Disk%20full\n";
    }
    dvrEntityManager manager;
    dvr::EntityManagerOverride const useManager(&manager);
    auto const start = Clock::now();
    parseEntityCmd(rows.c_str(), static_cast<unsigned>(rows.size()), boost::none, dvrEntityPath(), dvrEntityPath(),
                   nullptr);
    double const ms = msSince(start);
    sink = sink + manager.errors.getElements()->size();
    if (report)
        print("flat group: entity rows", members, ms, rows.size());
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
    for (std::size_t members : {10U, 1'000U, 100'000U})
        entityTree(members);
    for (std::size_t members : {10U, 1'000U, 100'000U})
        settingSet(members);

    ::mallopt(M_TRIM_THRESHOLD, INT_MAX);
    for (std::size_t members : {1'000U, 2'000U, 4'000U})
        flatGroupOneByOne(members);
    for (std::size_t members : {1'000U, 10'000U, 100'000U}) {
        flatGroupAll(members, false);
        flatGroupAll(members, true);
    }
    for (std::size_t members : {1'000U, 10'000U, 100'000U}) {
        flatGroupRows(members, false);
        flatGroupRows(members, true);
    }
    return 0;
}
