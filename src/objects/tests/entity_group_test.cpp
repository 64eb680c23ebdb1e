// Entity groups: adding one or many, numbering, removing and clearing, announcements once initialised, walks over
// snapshots, and readers walking while other threads change the group.
#include "objects/entity_group.h"

#include "objects/analytics_response.h"
#include "objects/entity_neighbours.h"
#include "objects/tests/entity_fixture.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <atomic>
#include <thread>

namespace {

using dvr::UString;
using entity_fixture::addItem;
using entity_fixture::Heard;
using entity_fixture::Item;
using entity_fixture::NotifyLog;
using entity_fixture::PathRecorder;
using entity_fixture::Root;

using Paths = std::vector<std::string>;

// The id texts of a group's current elements, in order.
template <typename T> std::string idsOf(dvrEntityGroup<T> const& group)
{
    std::string ids;
    for (auto const& [id, element] : *group.getElements())
        ids += (ids.empty() ? "" : " ") + id.str().getUTF8();
    return ids;
}

TEST(EntityGroupNumbering)
{
    struct Case {
        char const* name;
        std::vector<char const*> present; // ids added by name first
        boost::optional<UString> host;
        char const* numbers; // the ids of two numbered additions
    };
    Case const cases[] = {
        {"empty", {}, boost::none, "1 2"},
        {"gaps", {"1", "3"}, boost::none, "2 4"},
        {"hosted numbers do not block plain ones", {"1@5", "2@5"}, boost::none, "1 2"},
        {"plain numbers do not block hosted ones", {"1", "2"}, UString("5"), "1@5 2@5"},
        {"names are no numbers", {"01", "x"}, boost::none, "1 2"},
    };
    for (Case const& c : cases) {
        Root root;
        for (char const* id : c.present) {
            dvrEntityId const parsed{UString::fromUTF8(id)};
            root.sessions.add(parsed.getName(), parsed.getHost(), true);
        }
        bool created = false;
        std::string numbers = root.sessions.add(boost::none, c.host, true, &created)->getPath().str().getUTF8();
        CHECK_CASE(c.name, created);
        numbers += " " + root.sessions.add(boost::none, c.host, false)->getPath().str().getUTF8();
        CHECK_CASE_EQUAL(c.name, std::string(c.numbers), numbers);
    }
}

TEST(EntityGroupAddAnnouncesOnceInitialised)
{
    Root root;
    NotifyLog log;
    log.watch(root.sessions);

    // Initialised: announced at once.
    bool created = false;
    dvrSharedObject<dvrEntity> first = root.sessions.add(UString("a"), boost::none, true, &created);
    CHECK(created);
    CHECK(log.take() == (std::vector<Heard>{{DVR_NOTIFY_CHILD_ADDED, "sessions/a"}}));

    // The id is taken: the present element comes back, nothing is raised, the new one stays outside.
    dvrSharedObject<Item> other(new Item(dvrEntityPath(UString("sessions/a")), true));
    CHECK(root.sessions.add(other) == first);
    CHECK(root.sessions.add(UString("a"), boost::none, true, &created) == first);
    CHECK(!created);
    CHECK(log.take().empty());
    CHECK(other.unique());
    other->description.setValue(UString("unheard")); // the group does not observe it
    CHECK(log.take().empty());

    // Uninitialised: announced when initialised, once; its changes travel meanwhile.
    dvrSharedObject<Item> late(new Item(dvrEntityPath(UString("sessions/b")), false));
    CHECK(root.sessions.add(late) == late);
    CHECK(log.take().empty());
    late->resolved.setValue(true);
    CHECK(log.take() == (std::vector<Heard>{{DVR_NOTIFY_PROPERTY_UPDATED, "sessions/b/resolved"}}));
    late->init();
    late->init();
    CHECK(log.take() == (std::vector<Heard>{{DVR_NOTIFY_CHILD_ADDED, "sessions/b"}}));

    // Lookup finds elements whatever their state; a walk sees only the initialised ones.
    addItem(root.sessions, "c", false);
    CHECK(root.sessions.getGenericMember(dvrEntityId(UString("c"))).isValid());
    CHECK(!root.sessions.getGenericMember(dvrEntityId(UString("d"))).isValid());
    PathRecorder walker;
    root.sessions.for_each(walker);
    Paths const expected{"sessions",           "sessions/a", "sessions/a/description", "sessions/a/resolved",
                         "sessions/a/cameras", "sessions/b", "sessions/b/description", "sessions/b/resolved",
                         "sessions/b/cameras"};
    CHECK(walker.paths == expected);
}

// Hears the additions a group announces and notes how many elements the group's map holds then.
class MapSizeWitness : public dvrObserver {
public:
    explicit MapSizeWitness(dvrEntityGroup<Item>& group) : m_group(group)
    {
        group.addObserver(this, DVR_NOTIFY_CHILD_ADDED);
    }
    ~MapSizeWitness() override { detachNotifiers(); }

    using dvrObserver::receiveNotify;
    void receiveNotify(dvrNotifier*, dvrNotifyFlag, dvrNotifyData*) override
    {
        sizes.push_back(m_group.getElements()->size());
    }

    std::vector<std::size_t> sizes;

private:
    dvrEntityGroup<Item>& m_group;
};

TEST(EntityGroupAddAllJoinsInOneChange)
{
    Root root;
    dvrSharedObject<Item> const present = addItem(root.errors, "a", true);
    NotifyLog log;
    log.watch(root.errors);
    MapSizeWitness witness(root.errors);
    auto const item = [](char const* name, bool initialized) {
        return dvrSharedObject<Item>(new Item(dvrEntityPath(UString::fromUTF8(name)), initialized));
    };

    // New ids join in order; a taken id, also one taken earlier in the same call, answers the element
    // that has it, and the newcomer stays outside, unobserved.
    std::vector<dvrSharedObject<Item>> const elements{item("errors/c", true), item("errors/a", true),
                                                      item("errors/b", false), item("errors/c", true)};
    std::vector<dvrSharedObject<Item>> const held = root.errors.addAll(elements);
    REQUIRE CHECK_EQUAL(4u, held.size());
    CHECK(held[0] == elements[0]);
    CHECK(held[1] == present);
    CHECK(held[2] == elements[2]);
    CHECK(held[3] == elements[0]);
    CHECK_EQUAL("a b c", idsOf(root.errors));

    // Announced as one add each would: the initialised one at once, the other once initialised; the
    // announcement already finds every element of the call in the map.
    CHECK(log.take() == (std::vector<Heard>{{DVR_NOTIFY_CHILD_ADDED, "errors/c"}}));
    CHECK(witness.sizes == (std::vector<std::size_t>{3}));
    elements[2]->init();
    CHECK(log.take() == (std::vector<Heard>{{DVR_NOTIFY_CHILD_ADDED, "errors/b"}}));
    elements[1]->description.setValue(UString("unheard"));
    elements[3]->description.setValue(UString("unheard"));
    CHECK(log.take().empty());

    // Nothing new: the map is not replaced and nothing is raised.
    auto const before = root.errors.getElements();
    root.errors.addAll({item("errors/a", true)});
    CHECK(root.errors.getElements() == before);
    CHECK(log.take().empty());

    // The untyped form answers an empty handle for an element of another type and adds the rest.
    dvrSharedObject<dvrEntity> const stranger(new entity_fixture::Camera(dvrEntityPath(UString("errors/s")), true));
    std::vector<dvrSharedObject<dvrEntity>> const generic =
        root.errors.addAllGeneric({stranger, dvrSharedObject<dvrEntity>(item("errors/d", true))});
    REQUIRE CHECK_EQUAL(2u, generic.size());
    CHECK(!generic[0].isValid());
    CHECK(generic[1].isValid());
    CHECK_EQUAL("a b c d", idsOf(root.errors));
    CHECK(log.take() == (std::vector<Heard>{{DVR_NOTIFY_CHILD_ADDED, "errors/d"}}));
}

TEST(EntityGroupRemoveAndClear)
{
    Root root;
    auto a = addItem(root.errors, "a", true);
    auto b = addItem(root.errors, "b", true);
    auto c = addItem(root.errors, "c", true);
    NotifyLog log;
    log.watch(root.errors);

    // Missing, read-only or hidden without force: nothing happens.
    CHECK(!root.errors.remove(dvrEntityId(UString("nosuch")), false).isValid());
    b->setReadOnly();
    c->forcedPermissions = DVR_ENTITY_HIDDEN;
    CHECK(!root.errors.remove(b->getPath(), false).isValid());
    CHECK(!root.errors.remove(c->getPath(), false).isValid());
    CHECK(log.take().empty());
    CHECK_EQUAL("a b c", idsOf(root.errors));

    // Forced, or changeable: removed, announced, no longer observed, handed back alive.
    dvrSharedObject<dvrEntity> removed = root.errors.remove(b->getPath(), true);
    CHECK(removed == b);
    CHECK(root.errors.remove(dvrEntityId(UString("a")), false) == a);
    CHECK(log.take() ==
          (std::vector<Heard>{{DVR_NOTIFY_CHILD_REMOVED, "errors/b"}, {DVR_NOTIFY_CHILD_REMOVED, "errors/a"}}));
    b->description.setValue(UString("gone"));
    CHECK(log.take().empty());
    CHECK_EQUAL("c", idsOf(root.errors));

    // Clearing: one removal each, in id order; an empty group raises nothing.
    addItem(root.errors, "b", true);
    addItem(root.errors, "a", false);
    log.take();
    root.errors.clear();
    CHECK(log.take() == (std::vector<Heard>{{DVR_NOTIFY_CHILD_REMOVED, "errors/a"},
                                            {DVR_NOTIFY_CHILD_REMOVED, "errors/b"},
                                            {DVR_NOTIFY_CHILD_REMOVED, "errors/c"}}));
    root.errors.clear();
    CHECK(log.take().empty());

    // Clearing an entity clears its groups and keeps its properties.
    addItem(root.errors, "x", true);
    addItem(root.sessions, "y", true);
    root.counter.setValue(4);
    root.clear();
    CHECK_EQUAL("", idsOf(root.errors));
    CHECK_EQUAL("", idsOf(root.sessions));
    CHECK_EQUAL(4, root.counter.getValue());
}

TEST(EntityGroupWalkKeepsItsSnapshot)
{
    Root root;
    addItem(root.errors, "a", true);
    dvrSharedObject<Item> b = addItem(root.errors, "b", true);
    bool visitedAfterRemoval = false;

    // While at "a", another party removes "b" and drops its handle: the walk still visits it.
    PathRecorder walker;
    walker.onVisit = [&](dvrEntityNode const& node) {
        if (node.getPath().getPathText() == "errors/a") {
            root.errors.remove(dvrEntityId(UString("b")), false);
            b = dvrSharedObject<Item>();
        }
        if (node.getPath().getPathText() == "errors/b/resolved")
            visitedAfterRemoval = true;
    };
    root.errors.for_each(walker);
    CHECK(visitedAfterRemoval);
    CHECK_EQUAL("a", idsOf(root.errors));
}

TEST(EntityGroupDestructionAnnouncesItsEnd)
{
    NotifyLog log;
    dvrSharedObject<Item> survivor;
    {
        Root root;
        survivor = addItem(root.errors, "s", true);
        log.watch(root.errors);
    }
    std::vector<Heard> const heard = log.take();
    CHECK(!heard.empty() && heard.front() == (Heard{DVR_NOTIFY_DESTROYED, "-"}));
    // An element that outlives its group changes without reaching it.
    survivor->resolved.setValue(true);
    CHECK(log.take().empty());
}

TEST(EntityGroupsOfTheManagersElementTypes)
{
    class Manager : public dvrEntity {
    public:
        Manager() : dvrEntity(dvrEntityPath(), true) {}
        dvrEntityGroup<dvrEntity> sessions{this, "sessions", &dvr::neighbours::makeSession};
        dvrEntityGroup<analytics::Response> responses{this, "analytics_responses"};
    };
    Manager manager;

    // Without a connected maker a session is a plain entity.
    dvrSharedObject<dvrEntity> plain = manager.sessions.add(UString("1"), boost::none, true);
    CHECK(plain.isValid());
    CHECK_EQUAL("sessions/1", plain->getPath().getPathText().getUTF8());

    // The playback area's maker builds its own sessions.
    dvr::neighbours::connectMakeSession([](dvrEntityPath const& path, bool initialized) -> std::unique_ptr<dvrEntity> {
        return std::make_unique<Item>(path, initialized);
    });
    CHECK(manager.sessions.add(UString("2"), boost::none, true).dynamicCast<Item>().isValid());
    dvr::neighbours::connectMakeSession(nullptr);

    dvrSharedObject<dvrEntity> response = manager.responses.add(UString("r"), UString("5"), false);
    auto typed = response.dynamicCast<analytics::Response>();
    CHECK(typed.isValid());
    typed->detectedint.deserialize(UString("-1"));
    dvrSharedObject<dvrEntity> holder;
    auto* property = dynamic_cast<dvrPropertyInterface*>(
        manager.findChild(dvrEntityPath(UString("analytics_responses/r@5/detectedint")), holder));
    CHECK(property != nullptr && property->serialize() == "4294967295");
}

// Readers take snapshots and walk them while writers add, number, remove and clear; every snapshot
// is a consistent map and every element in it stays alive until the reader lets go.
TEST(EntityGroupSnapshotsUnderConcurrentChanges)
{
    Root root;
    std::atomic<bool> stop{false};
    std::atomic<int> inconsistencies{0};
    std::atomic<int> walks{0};

    auto reader = [&] {
        while (!stop.load()) {
            auto const snapshot = root.errors.getElements();
            for (auto const& [id, element] : *snapshot) {
                if (!element || element->getPath().str() != id.str())
                    ++inconsistencies;
                else
                    static_cast<void>(element->description.getValue());
            }
            // A walk reads the properties as a serialiser does, while the writers set them.
            PathRecorder walker;
            walker.onVisit = [](dvrEntityNode const& node) {
                if (auto const* property = dynamic_cast<dvrPropertyInterface const*>(&node))
                    static_cast<void>(property->serialize());
            };
            root.for_each(walker);
            ++walks;
        }
    };
    auto writer = [&](int seed) {
        for (int round = 0; round < 200; ++round) {
            UString const name = UString::format("w%d-%d", seed, round % 7);
            auto added = root.errors.add(name, boost::none, true);
            added.dynamicCast<Item>()->description.setValue(name);
            root.errors.add(boost::none, UString::format("%d", seed), true);
            if (round % 3 == 0)
                root.errors.remove(dvrEntityId(name, boost::none), false);
            if (round % 50 == 49)
                root.errors.clear();
        }
    };
    NotifyLog log; // observers run on the writers' threads
    log.watch(root);
    std::thread r1(reader);
    std::thread r2(reader);
    std::thread w1(writer, 1);
    std::thread w2(writer, 2);
    w1.join();
    w2.join();
    stop = true;
    r1.join();
    r2.join();
    CHECK_EQUAL(0, inconsistencies.load());
    CHECK(walks.load() > 0);
    CHECK(!log.take().empty());

    // Two threads adding the same name end with one element, and both hold it.
    for (int round = 0; round < 20; ++round) {
        dvrSharedObject<dvrEntity> first;
        dvrSharedObject<dvrEntity> second;
        UString const name = UString::format("same%d", round);
        std::thread a([&] { first = root.sessions.add(name, boost::none, true); });
        std::thread b([&] { second = root.sessions.add(name, boost::none, true); });
        a.join();
        b.join();
        CHECK(first.isValid() && first == second);
    }
}

} // namespace
