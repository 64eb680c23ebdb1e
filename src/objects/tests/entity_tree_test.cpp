// The entity tree: walk order, lookup by path, master and read-only marks, the way notifications
// travel up to the root, and the removal of one recorder's entities.
#include "objects/entity.h"
#include "objects/entity_cleaner.h"

#include "objects/tests/entity_fixture.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

namespace {

using dvr::UString;
using entity_fixture::addItem;
using entity_fixture::Heard;
using entity_fixture::Item;
using entity_fixture::NotifyLog;
using entity_fixture::PathRecorder;
using entity_fixture::Root;

using Paths = std::vector<std::string>;

TEST(EntityWalkOrder)
{
    Root root;
    // Added out of order: walks follow the id texts.
    auto b = addItem(root.errors, "b", true);
    auto a = addItem(root.errors, "a", true);
    addItem(root.errors, "c", false); // not initialised: not visited, nor anything below it
    a->cameras.add(UString("1"), boost::none, true);
    a->cameras.add(UString("2"), boost::none, false);

    PathRecorder walker;
    root.for_each(walker);
    Paths const expected{"",
                         "counter",
                         "errors",
                         "errors/a",
                         "errors/a/description",
                         "errors/a/resolved",
                         "errors/a/cameras",
                         "errors/a/cameras/1",
                         "errors/a/cameras/1/state",
                         "errors/b",
                         "errors/b/description",
                         "errors/b/resolved",
                         "errors/b/cameras",
                         "sessions"};
    CHECK(walker.paths == expected);
}

TEST(EntityWalkSkipsHiddenNodes)
{
    Root root;
    auto a = addItem(root.errors, "a", true);
    auto b = addItem(root.sessions, "b", true);
    b->forcedPermissions = DVR_ENTITY_HIDDEN;

    PathRecorder walker;
    root.sessions.for_each(walker);
    CHECK(walker.paths == Paths{"sessions"});

    // A group hidden from the start is left out with everything below it.
    root.errors.hidden = true;
    walker.paths.clear();
    root.for_each(walker);
    CHECK(walker.paths == (Paths{"", "counter", "sessions"}));

    // A group that becomes hidden between the members walk and its deferred turn is not walked.
    root.errors.hidden = false;
    walker.paths.clear();
    walker.onVisit = [&](dvrEntityNode const& node) {
        if (node.getPath().getPathText() == "counter")
            root.errors.hidden = true;
    };
    root.for_each(walker);
    CHECK(walker.paths == (Paths{"", "counter", "sessions"}));

    // A read-only entity is still visited.
    root.errors.hidden = false;
    a->setReadOnly();
    walker.onVisit = nullptr;
    walker.paths.clear();
    root.errors.for_each(walker);
    CHECK_EQUAL(5U, walker.paths.size());
}

TEST(EntityFindChild)
{
    Root root;
    auto error = addItem(root.errors, "conf-corruption", true, UString("12345"));
    addItem(root.errors, "pending", false);
    error->cameras.add(UString("cam"), UString("12345"), true);

    struct Case {
        char const* path;
        char const* found; // the path of the node found, or null
        char const* held;  // the path of the entity the holder keeps, or "" for an empty holder
    };
    Case const cases[] = {
        {"", "", ""},
        {"counter", "counter", ""},
        {"errors", "errors", ""},
        {"errors/conf-corruption@12345", "errors/conf-corruption@12345", "errors/conf-corruption@12345"},
        {"errors/conf-corruption@12345/resolved", "errors/conf-corruption@12345/resolved",
         "errors/conf-corruption@12345"},
        {"errors/conf-corruption@12345/cameras/cam@12345/state", "errors/conf-corruption@12345/cameras/cam@12345/state",
         "errors/conf-corruption@12345/cameras/cam@12345"},
        {"errors/pending", "errors/pending", "errors/pending"}, // uninitialised elements are found
        {"nosuch", nullptr, ""},
        {"errors/conf-corruption", nullptr, ""}, // another id: the host part belongs to it
        {"errors/conf-corruption@12345/resolved/below", nullptr, ""},
        {"counter/below", nullptr, ""},
        {"errors/", nullptr, ""},
    };
    for (Case const& c : cases) {
        dvrSharedObject<dvrEntity> holder;
        dvrEntityNode* const node = root.findChild(dvrEntityPath(UString::fromUTF8(c.path)), holder);
        CHECK_CASE_EQUAL(c.path, c.found != nullptr, node != nullptr);
        if (node != nullptr && c.found != nullptr)
            CHECK_CASE_EQUAL(c.path, std::string(c.found), node->getPath().getPathText().getUTF8());
        CHECK_CASE_EQUAL(c.path, std::string(c.held),
                         holder ? holder->getPath().getPathText().getUTF8() : std::string());
    }

    // Looking up from an entity below the root: its own path, and nothing outside its subtree.
    dvrSharedObject<dvrEntity> holder;
    CHECK(error->findChild(error->getPath(), holder) == error.operator->());
    CHECK(error->findChild(dvrEntityPath(UString("counter")), holder) == nullptr);
    CHECK(error->findChild(dvrEntityPath(), holder) == nullptr);

    // The holder keeps a removed entity alive for as long as the caller needs it.
    dvrEntityNode* const resolved =
        root.findChild(dvrEntityPath(UString("errors/conf-corruption@12345/resolved")), holder);
    root.errors.clear();
    error = dvrSharedObject<Item>();
    CHECK(holder.isValid());
    CHECK_EQUAL("errors/conf-corruption@12345/resolved", resolved->getPath().getPathText().getUTF8());
}

TEST(EntityChangeablePropertyNeedsAChangeableOwner)
{
    Root root;
    auto open = addItem(root.errors, "open", true);
    auto locked = addItem(root.errors, "locked", true);
    locked->setReadOnly();
    auto hidden = addItem(root.errors, "hidden", true);
    hidden->forcedPermissions = DVR_ENTITY_HIDDEN;

    struct Case {
        char const* path;
        bool found;
    };
    Case const cases[] = {
        {"errors/open/description", true},
        {"counter", true},
        {"errors/locked/description", false},
        {"errors/hidden/description", false},
        {"errors/open", false},
        {"errors/open/nosuch", false},
        {"errors", false},
    };
    for (Case const& c : cases) {
        dvrSharedObject<dvrEntity> holder;
        dvrPropertyInterface* const property =
            root.findChangeableProperty(dvrEntityPath(UString::fromUTF8(c.path)), holder);
        CHECK_CASE_EQUAL(c.path, c.found, property != nullptr);
        if (property != nullptr)
            CHECK_CASE_EQUAL(c.path, std::string(c.path), property->getPath().getPathText().getUTF8());
    }
}

TEST(EntityMarksAndPermissions)
{
    Root root;
    auto item = addItem(root.errors, "x", true);
    CHECK_EQUAL(DVR_ENTITY_CHANGEABLE, item->permissions());
    item->setReadOnly();
    CHECK_EQUAL(DVR_ENTITY_READ_ONLY, item->permissions());
    CHECK(item->isReadOnly());
    CHECK_EQUAL(DVR_ENTITY_CHANGEABLE, item->resolved.permissions()); // a plain node

    // Master: starts true; only changes raise DVR_NOTIFY_MASTER_CHANGED, which stays on the node.
    NotifyLog itemLog;
    NotifyLog rootLog;
    itemLog.watch(*item);
    rootLog.watch(root);
    CHECK(item->isMaster());
    item->setMaster(true);
    CHECK(itemLog.take().empty());
    item->setMaster(false);
    item->setMaster(false);
    CHECK(!item->isMaster());
    CHECK(itemLog.take() == (std::vector<Heard>{{DVR_NOTIFY_MASTER_CHANGED, "-"}}));
    item->setMaster(true);
    CHECK_EQUAL(1U, itemLog.take().size());
    CHECK(rootLog.take().empty());
}

TEST(EntityMembersOfTheSameName)
{
    class Twice : public dvrEntity {
    public:
        Twice() : dvrEntity(dvrEntityPath(UString("t")), true) {}
        dvrProperty<int> first{this, "same", 1};
        dvrProperty<int> second{this, "same", 2};
    };
    Twice twice;
    dvrSharedObject<dvrEntity> holder;
    CHECK(twice.getMember(dvrEntityId(UString("same"))) == &twice.second);
    CHECK(twice.findChild(dvrEntityPath(UString("t/same")), holder) == &twice.second);
    CHECK(twice.getMember(dvrEntityId(UString("other"))) == nullptr);
    // The member's id is its name percent-encoded, without a host part.
    class Odd : public dvrEntity {
    public:
        Odd() : dvrEntity(dvrEntityPath(), true) {}
        dvrProperty<int> odd{this, "a b@c", 0};
    };
    Odd odd;
    CHECK_EQUAL("a%20b%40c", odd.odd.getPath().getPathText().getUTF8());
}

TEST(EntityNotificationsTravelToTheRoot)
{
    Root root;
    NotifyLog log;
    log.watch(root);

    // Added uninitialised: nothing; its properties' changes travel all the same.
    auto item = addItem(root.errors, "e@1", false);
    CHECK(log.take().empty());
    item->description.setValue(UString("Disk full"));
    CHECK(log.take() == (std::vector<Heard>{{DVR_NOTIFY_PROPERTY_UPDATED, "errors/e%401/description"}}));

    // Initialised: DVR_NOTIFY_ENTITY_INIT stays on the entity, its group turns it into
    // DVR_NOTIFY_CHILD_ADDED once.
    NotifyLog itemLog;
    itemLog.watch(*item);
    item->init();
    item->init();
    CHECK(itemLog.take() == (std::vector<Heard>{{DVR_NOTIFY_ENTITY_INIT, "-"}}));
    CHECK(log.take() == (std::vector<Heard>{{DVR_NOTIFY_CHILD_ADDED, "errors/e%401"}}));

    // Deeper levels travel just as far.
    item->cameras.add(UString("c"), boost::none, true);
    root.counter.setValue(3);
    CHECK(log.take() == (std::vector<Heard>{{DVR_NOTIFY_CHILD_ADDED, "errors/e%401/cameras/c"},
                                            {DVR_NOTIFY_PROPERTY_UPDATED, "counter"}}));

    // Removal of an initialised entity travels; of an uninitialised one it stops at once.
    root.errors.remove(item->getPath(), false);
    auto pending = addItem(root.errors, "p", false);
    NotifyLog groupLog;
    groupLog.watch(root.errors);
    root.errors.remove(pending->getPath(), false);
    CHECK(log.take() == (std::vector<Heard>{{DVR_NOTIFY_CHILD_REMOVED, "errors/e%401"}}));
    CHECK(groupLog.take() == (std::vector<Heard>{{DVR_NOTIFY_CHILD_REMOVED, "errors/p"}}));
}

TEST(EntityForwardingRules)
{
    Root root;
    auto inside = addItem(root.errors, "in", true);
    auto unready = addItem(root.errors, "unready", false);
    Item outside(dvrEntityPath(UString("elsewhere/x")), true);
    NotifyLog log;
    log.watch(root.errors);

    struct Case {
        char const* name;
        dvrNotifyFlag flag;
        dvrNotifyData* data;
        bool passed;
    };
    dvrNotifyData plainData;
    Case const cases[] = {
        {"added below", DVR_NOTIFY_CHILD_ADDED, inside.operator->(), true},
        {"removed below", DVR_NOTIFY_CHILD_REMOVED, inside.operator->(), true},
        {"property below", DVR_NOTIFY_PROPERTY_UPDATED, &inside->resolved, true},
        {"property of an unready entity", DVR_NOTIFY_PROPERTY_UPDATED, &unready->resolved, true},
        {"unready entity added", DVR_NOTIFY_CHILD_ADDED, unready.operator->(), false},
        {"unready entity removed", DVR_NOTIFY_CHILD_REMOVED, unready.operator->(), false},
        {"outside the subtree", DVR_NOTIFY_CHILD_ADDED, &outside, false},
        {"the node itself", DVR_NOTIFY_CHILD_ADDED, &root.errors, false},
        {"no data", DVR_NOTIFY_PROPERTY_UPDATED, nullptr, false},
        {"data that is no node", DVR_NOTIFY_PROPERTY_UPDATED, &plainData, false},
        {"destroyed", DVR_NOTIFY_DESTROYED, inside.operator->(), false},
        {"master", DVR_NOTIFY_MASTER_CHANGED, inside.operator->(), false},
        {"init", DVR_NOTIFY_ENTITY_INIT, &inside->resolved, false},
    };
    for (Case const& c : cases) {
        root.errors.receiveNotify(&outside, c.flag, c.data);
        std::vector<Heard> const heard = log.take();
        CHECK_CASE_EQUAL(c.name, c.passed ? 1U : 0U, heard.size());
        if (c.passed && heard.size() == 1)
            CHECK_CASE_EQUAL(c.name, c.flag, heard[0].flag);
    }
}

TEST(EntityCleanerRemovesOneRecordersEntities)
{
    Root root;
    auto mirrored = addItem(root.sessions, "3", true, UString("12"));
    addItem(root.errors, "x", true, UString("12"));
    addItem(root.errors, "x", true, UString("13"));
    addItem(root.errors, "plain", true);
    auto locked = addItem(root.errors, "z", true, UString("12"));
    locked->setReadOnly();
    // Below an entity of another recorder: still visited and removed.
    auto parent = addItem(root.errors, "q", true, UString("13"));
    parent->cameras.add(UString("c"), UString("12"), true);
    // The properties and groups of a mirrored entity are not removed on their own.
    mirrored->cameras.add(UString("k"), UString("99"), true);

    NotifyLog log;
    log.watch(root);
    dvrEntityCleaner cleaner(root, UString("12"));
    root.for_each(cleaner);

    PathRecorder walker;
    root.for_each(walker);
    Paths left;
    for (std::string const& path : walker.paths)
        if (path.find('/') == path.rfind('/') || path.find('/') == std::string::npos)
            left.push_back(path);
    Paths const expected{"", "counter", "errors", "errors/plain", "errors/q@13", "errors/x@13", "sessions"};
    CHECK(left == expected);
    CHECK(parent->cameras.getElements()->empty());
    CHECK_EQUAL(4U, log.take().size()); // one removal each: 3@12, x@12, z@12 (read-only), q@13/cameras/c@12
    CHECK(mirrored->cameras.getGenericMember(dvrEntityId(UString("k@99"))).isValid());
}

} // namespace
