// Tests of the core's object list and its verbs: adding by type key and by handle, parent links,
// deleting with descendants, the "set" and "get" dispatch with the rights of each kind, the lookup of
// one setting, old name references and the candidates for copying settings.
#include "core/core.h"

#include "core/object_tree.h"
#include "core/tests/command_lines.h"
#include "core/tests/console_fixture.h"
#include "core/tests/core_object_fixture.h"
#include "devices/camera_container.h"
#include "devices/device_container.h"
#include "devices/tests/container_fixture.h"
#include "objects/object_type_registry.h"
#include "objects/setting.h"
#include "objects/setting_set.h"
#include "testing/case_check.h"
#include "tools/command.h"
#include "users/abstract_user_manager.h"
#include "users/group.h"
#include "users/group_manager.h"
#include "users/user.h"

#include <UnitTest++/UnitTestPP.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using container_fixture::TestCamera;
using container_fixture::TestDevice;
using core_object_fixture::NotifyCounter;
using core_object_fixture::TestCore;
using command_lines::line;
using command_lines::str;
using dvr::testing::SystemLogin;

namespace {

// A listed object of one type key, with the analytics camera link, an integer "value" and an object
// link setting "link".
template <typename Kind> class TestObject : public dvrObject {
public:
    TestObject() : dvrObject(nullptr)
    {
        dvrSettingSet* const settings = getSettingSet();
        // The settings get the same key that getType() returns, so the type reads alike whether it
        // is asked of the settings or of the object.
        settings->setType(dvr::UString::fromASCII(Kind::key));
        settings->addHidden(dvr::US("analytic_camera"), DVR_VALUE_STRING);
        settings->addHidden(dvr::US("value"), DVR_VALUE_INT);
        // Of the three settings this one alone carries the object link flag. "analytic_camera" is
        // a plain string although it holds a camera name, and FindSettingAndLegacyLinks relies on
        // that difference.
        settings->addHidden(dvr::US("link"), DVR_VALUE_STRING, DVR_SETTING_OBJECT_LINK);
    }
    dvr::UString getType() const override { return dvr::UString::fromASCII(Kind::key); }
};

// A string literal cannot be a template argument, so the key travels as a static member of a tag
// type. Another listed kind needs a struct like this one and a Registrar of its own.
struct ButtonKind {
    static constexpr char const* key = "gadget";
};
using Button = TestObject<ButtonKind>;

// Runs during static initialisation, before any test, so that a line "add gadget <name>" finds a
// class to create. The key must equal ButtonKind::key, because the tests look the object up by one
// and compare its type with the other. "tripwire" needs no entry here: it is one of the product's
// own classes.
dvrObject::Registrar<Button> const s_buttons(dvr::US("gadget"));

// The names of the listed objects, in order, joined by blanks.
std::string listed(dvrCore const& core)
{
    // A blank goes in front of a name once something has been collected, so an empty list gives an
    // empty string and three objects give "D X Y" without a blank at either end.
    std::string names;
    for (dvrSharedObject<dvrObject> const& object : *core.getObjects())
        names += (names.empty() ? "" : " ") + str(object->getLegacyName());
    return names;
}

// Adds through the same text line a client would send, then looks the object up by name. The
// lookup answers with the first object listed under that name, so with a name already in the list
// the caller would get the older object; SharedLegacyNameMeansTheFirstListed therefore adds its
// second "same" directly.
dvrSharedObject<dvrObject> addObject(dvrCore& core, char const* kind, char const* name)
{
    SystemLogin const system;
    CHECK(core.add(line({"add", kind, name})));
    dvrSharedObject<dvrObject> const object = core.getObject(dvr::UString::fromASCII(name));
    // The analytics kinds are the product's own classes: they get the test's settings here.
    if (object && !object->getSettingSet()->has(dvr::US("value"))) {
        // The presence of "value" stands for both settings. A gadget got them in its constructor
        // and skips this block, while a tripwire arrives without them and would give the dispatch
        // tests nothing to write to.
        object->getSettingSet()->addHidden(dvr::US("value"), DVR_VALUE_INT);
        object->getSettingSet()->addHidden(dvr::US("link"), DVR_VALUE_STRING, DVR_SETTING_OBJECT_LINK);
    }
    return object;
}

// Stores the object a flag-10 notification names in announced (null without a dvrObjectAdded).
std::function<void(dvrNotifyData*)> remember(dvrObject const*& announced)
{
    // The caller's variable is captured by reference and written long after remember() has
    // returned, so it must stay alive for as long as notifications can arrive.
    return [&announced](dvrNotifyData* data) {
        auto const* added = dynamic_cast<dvrObjectAdded*>(data);
        // A notification of another type overwrites an earlier pointer with null, so a test that
        // finds its object here knows that the latest notification was the one announcing it.
        announced = added != nullptr ? added->object : nullptr;
    };
}

// Hands the line to the group itself instead of going through dvrCore::set, so the fixture can
// grant rights without depending on the dispatch that the tests examine. The value is passed as
// text even for the type "int".
void groupRight(dvrGroup& group, char const* key, char const* type, std::string const& value)
{
    group.handleCommand(line({"set", "group", str(group.getName()), key, type, value}));
}

// A core with two cameras "cam0" and "cam1" on a device "dev", and four accounts: "admin" (the first,
// an administrator), "adjuster" (may adjust cameras and see only cam0), "setup" (may set up the
// system, adjust devices and manage groups, sees every camera) and "plain" (no group).
struct World {
    // The order matters: the cameras must exist before "permittedcameras" can name one, and the
    // groups before the accounts can be put into them. The system login covers the whole setup,
    // since no account exists when it starts.
    World()
    {
        SystemLogin const system;
        device = dvrSharedObject<dvrDevice>(new TestDevice("io"));
        // The id is set before the device goes into its container; the tests address it as "dev"
        // in their lines. The cameras below follow the same order.
        device->parseId(dvr::US("dev"));
        core->getDeviceContainer()->addDevice(device);
        device->getSettingSet()->addHidden(dvr::US("value"), DVR_VALUE_INT);
        for (char const* name : {"cam0", "cam1"}) {
            dvrSharedObject<dvrCamera> camera(new TestCamera(device.operator->()));
            camera->parseId(dvr::UString::fromASCII(name));
            camera->getSettingSet()->addHidden(dvr::US("value"), DVR_VALUE_INT);
            core->getCameraContainer()->addCamera(camera);
            cameras.push_back(camera);
        }
        // The global lines of the tests write these two settings, so they have to be declared
        // first. One needs just the setup right, the other a further right for recording spaces.
        core->getSettings()->addHidden(dvr::US("recordername"), DVR_VALUE_STRING);
        core->getSettings()->addHidden(dvr::US("recordingspaceid0"), DVR_VALUE_STRING);
        // The order fixes both the roles and the indices: "admin" has to come first to become the
        // administrator, and users[1], users[2] and users[3] are "adjuster", "setup" and "plain"
        // wherever the tests use them.
        for (char const* name : {"admin", "adjuster", "setup", "plain"})
            users.push_back(core->getUserManager()->addUser(dvr::UString::fromASCII(name), dvr::UString(),
                                                       dvr::UString::fromASCII(name)));
        adjusters = core->getGroupManager()->createGroup(dvr::US("Adjusters"));
        groupRight(*adjusters, "c_camadjust", "int", "1");
        groupRight(*adjusters, "permitallcameras", "int", "0");
        // The permitted camera is given by its getName(), not by the "cam0" that the command lines
        // use. With "permitallcameras" at 0 this list decides what the adjuster sees, which leaves
        // cam1 hidden.
        groupRight(*adjusters, "permittedcameras", "string", str(cameras[0]->getName()));
        setups = core->getGroupManager()->createGroup(dvr::US("Setup"));
        for (char const* right : {"c_setup", "c_devadjust", "c_groups", "permitallcameras"})
            groupRight(*setups, right, "int", "1");
        // Membership is a string setting of the account that holds the group's getName(), so the
        // groups must have been created by now. The indices follow the order of the account names
        // above.
        users[1]->handleCommand(line({"set", "user", "adjuster", "group", "string", str(adjusters->getName())}));
        users[2]->handleCommand(line({"set", "user", "setup", "group", "string", str(setups->getName())}));
    }

    // Logs the named account in on this thread ("nobody": nobody).
    void login(std::string const& name)
    {
        // The state is emptied first so that nothing of the previous account remains. For "nobody"
        // this is the whole job, and the table tests depend on it when they switch logins from row
        // to row.
        dvr::LoginState::current() = dvr::LoginState();
        if (name != "nobody")
            core->loginAs(core->users().getUserById(dvr::UString::fromUTF8(name)));
    }

    // Declared first, so it is built before the constructor body uses it and destroyed last, after
    // the handles to the device, cameras, accounts and groups below have been released.
    TestCore core;
    dvrSharedObject<dvrDevice> device;
    std::vector<dvrSharedObject<dvrCamera>> cameras;
    std::vector<dvrSharedObject<dvrUser>> users;
    std::shared_ptr<dvrGroup> adjusters;
    std::shared_ptr<dvrGroup> setups;
};

} // namespace

SUITE(ObjectTree)
{
    TEST(AddByTypeKeyGivesIdentityAndAnnounces)
    {
        TestCore core;
        // Attached before the first line runs, so the counts below cover every attempt, the
        // refused one included.
        NotifyCounter changes(*core.core, DVR_NOTIFY_CHANGED);
        dvrObject const* announced = nullptr;
        changes.inspect = remember(announced);

        // An unknown type key must leave no trace: the line fails, the list stays empty and
        // nothing is announced.
        CHECK(!core->add(line({"add", "nosuchkind", "x"})));
        CHECK(core->getObjects()->empty());
        CHECK_EQUAL(0, changes.count);

        // An id that already has the form of a UUID becomes the object's name unchanged. Compare
        // "door" below, which is no UUID: that object still answers to "door" but gets a generated
        // UUID as its name.
        std::string const uuid = "0b1c2d3e-4f50-4617-8899-aabbccddeeff";
        CHECK(core->add(line({"add", "tripwire", uuid})));
        dvrSharedObject<dvrObject> const wire = core->getObject(dvr::UString::fromASCII(uuid));
        CHECK(wire && wire->getType() == dvr::US("tripwire"));
        CHECK_EQUAL(uuid, str(wire->getName()));
        CHECK_EQUAL(1, changes.count);
        CHECK(announced == wire.operator->());

        CHECK(core->add(line({"add", "gadget", "door"})));
        dvrSharedObject<dvrObject> const door = core->getObject(dvr::US("door"));
        CHECK(door && door->getType() == dvr::US("gadget"));
        CHECK(dvrObject::isValidUUID(door->getName()));
        CHECK(!core->getObject(dvr::UString())); // the empty name answers to nothing
        // The lookup by type filters the list: one gadget out of two objects, the other being the
        // tripwire.
        CHECK_EQUAL(1u, core->getObjects(dvr::US("gadget"))->size());
        CHECK_EQUAL(2u, core->getObjects()->size());
    }

    TEST(AddByHandleRoutesEachKindToItsOwner)
    {
        TestCore core;
        NotifyCounter changes(*core.core, DVR_NOTIFY_CHANGED);
        dvrObject const* announced = nullptr;
        changes.inspect = remember(announced);

        dvrSharedObject<dvrCamera> const camera(new TestCamera(nullptr));
        camera->parseId(dvr::US("loose"));
        CHECK(core->add(camera));
        CHECK(core->getCameraContainer()->getCamera(dvr::US("loose")) == camera);
        // A camera belongs to the camera container, so the object list stays empty although the
        // add succeeded and was announced. The same holds for the device below.
        CHECK(core->getObjects()->empty());
        CHECK_EQUAL(1, changes.count);
        // The notification carries a pointer to the base class, so the camera is converted to
        // dvrObject before the two addresses are compared.
        CHECK(announced == static_cast<dvrObject const*>(camera.operator->()));

        dvrSharedObject<dvrDevice> const device(new TestDevice("io"));
        CHECK(core->add(device));
        CHECK_EQUAL(1u, core->getDeviceContainer()->getDevices()->size());
        CHECK(core->getObjects()->empty());

        // Accounts are not taken in by this way of adding, and neither is an empty handle. Both
        // are refused without a notification, so the count at the end is still 2: one for the
        // camera and one for the device.
        dvrSharedObject<dvrUser> const user(new dvrUser(core.core.get()));
        CHECK(!core->add(user));
        CHECK(!core->add(dvrSharedObject<dvrObject>()));
        CHECK(core->getObjects()->empty());
        CHECK(core->users().getUsers().empty());
        CHECK_EQUAL(2, changes.count);
    }

    TEST(AddParentLinksToCamerasBeforeListedObjects)
    {
        World world;
        dvrCore& core = *world.core.core;
        SystemLogin const system;
        dvrSharedObject<dvrObject> const child = addObject(core, "tripwire", "child");
        dvrSharedObject<dvrObject> const other = addObject(core, "gadget", "other");
        addObject(core, "gadget", "cam1"); // a listed object named like a camera

        CHECK(!core.addParent(line({"addparent", "nosuchchild", "other"})));
        CHECK(core.addParent(line({"addparent", "child", "other"})));
        CHECK(child->getParent() == other);
        // A parent that cannot be found makes the line fail before the existing link is touched,
        // so "child" is not left without a parent.
        CHECK(!core.addParent(line({"addparent", "child", "nosuchparent"})));
        CHECK(child->getParent() == other); // kept
        // "cam1" now names both a camera and a listed gadget. The parent turns out to be the
        // camera, so cameras are searched before the list; in the opposite order the child would
        // hang under the gadget.
        CHECK(core.addParent(line({"addparent", "child", "cam1"})));
        CHECK(child->getParent() == dvrSharedObject<dvrObject>(world.cameras[1]));
        // Cameras are no children.
        CHECK(!core.addParent(line({"addparent", "cam0", "other"})));
    }

    TEST(DelTakesDescendantsAlong)
    {
        TestCore core;
        SystemLogin const system;
        dvrSharedObject<dvrObject> const a = addObject(*core.core, "gadget", "A");
        dvrSharedObject<dvrObject> const b = addObject(*core.core, "gadget", "B");
        dvrSharedObject<dvrObject> const c = addObject(*core.core, "gadget", "C");
        addObject(*core.core, "gadget", "D");
        dvrSharedObject<dvrObject> const x = addObject(*core.core, "gadget", "X");
        dvrSharedObject<dvrObject> const y = addObject(*core.core, "gadget", "Y");
        // Builds the chain C under B under A, leaves D alone and makes X and Y each other's
        // parent. The links are set directly on the objects, which allows the cycle.
        b->setParent(a);
        c->setParent(b);
        x->setParent(y);
        y->setParent(x); // a cycle ends the walk too
        // Holds on to the list as it is now, with all six objects, to compare after the deletions.
        dvrSharedObject<dvrCore::ObjectList const> const before = core->getObjects();

        NotifyCounter changes(*core.core, DVR_NOTIFY_CHANGED);
        CHECK(!core->del(line({"del", "nosuch"})));
        CHECK_EQUAL(0, changes.count);
        // B goes as a child of A and C as a child of B, so the search has to go deeper than one
        // level. The three removals are announced together, which is why the count rises to 1 and
        // not to 3.
        CHECK(core->del(line({"del", "A"})));
        CHECK_EQUAL("D X Y", listed(*core.core));
        CHECK_EQUAL(1, changes.count);
        // Y is a child of X, and X in turn a child of Y. The walk must not follow an object it has
        // already collected, or it would go round for ever; both end up deleted.
        CHECK(core->del(line({"del", "X"})));
        CHECK_EQUAL("D", listed(*core.core));
        CHECK_EQUAL(6u, before->size()); // a snapshot never changes
    }

    TEST(SharedLegacyNameMeansTheFirstListed)
    {
        TestCore core;
        SystemLogin const system;
        dvrSharedObject<dvrObject> const first = addObject(*core.core, "gadget", "same");
        // Uses the core directly because addObject() would hand back the first "same", not this
        // tripwire.
        CHECK(core->add(line({"add", "tripwire", "same"})));
        CHECK(core->getObject(dvr::US("same")) == first);
        // Deleting by name picks the same object as the lookup, the first one listed. One call
        // removes one of the two, and from then on the name means the tripwire.
        CHECK(core->del(line({"del", "same"})));
        CHECK_EQUAL(1u, core->getObjects()->size());
        CHECK(core->getObject(dvr::US("same"))->getType() == dvr::US("tripwire"));
    }

    TEST(LookupsFollowRenamesAndListChanges)
    {
        TestCore core;
        SystemLogin const system;
        addObject(*core.core, "tripwire", "a");
        addObject(*core.core, "tripwire", "b");
        std::string const uuid = "0b1c2d3e-4f50-4617-8899-aabbccddeeff";
        // Returns an action instead of running the line at once, so that the table can be written
        // down first and the UUID changes happen step by step. The name and value are copied into
        // the action, the core is used by reference.
        auto setUuid = [&](char const* object, std::string const& value) {
            return [&core, object, value] { core->set(line({"set", "tripwire", object, "uuid", "string", value})); };
        };
        struct Step {
            char const* name;
            std::function<void()> action;
            std::string lookedUp;
            std::string expected; // the legacy name of the object found; empty: none
        };
        // The steps build on each other and must keep their order. First b alone has the UUID,
        // then a has it too and wins as the earlier object. Deleting a makes it mean b again, and
        // once b takes another UUID nothing answers to it.
        Step const steps[] = {
            {"a UUID set by a line", setUuid("b", uuid), uuid, "b"},
            {"the same UUID on an earlier object", setUuid("a", uuid), uuid, "a"},
            {"the legacy name still answers", [] {}, "b", "b"},
            {"deleting the first of two", [&] { CHECK(core->del(line({"del", "a"}))); }, uuid, "b"},
            {"an object added after lookups", [&] { CHECK(core->add(line({"add", "gadget", "c"}))); }, "c", "c"},
            {"a dropped UUID", setUuid("b", "fedcba98-7654-3210-fedc-ba9876543210"), uuid, ""},
        };
        // A lookup follows each step, so an answer remembered from an earlier step and not brought
        // up to date would show up in the next row.
        for (Step const& step : steps) {
            step.action();
            dvrSharedObject<dvrObject> const found = core->getObject(dvr::UString::fromUTF8(step.lookedUp));
            CHECK_CASE_EQUAL(step.name, step.expected, found ? str(found->getLegacyName()) : std::string());
        }
    }

    TEST(RemoveChildrenOfACamera)
    {
        World world;
        dvrCore& core = *world.core.core;
        dvrSharedObject<dvrObject> const b = addObject(core, "tripwire", "B");
        dvrSharedObject<dvrObject> const c = addObject(core, "tripwire", "C");
        addObject(core, "tripwire", "E");
        // B hangs under cam0 and C under B, so C must go although its own parent is no camera. E
        // has no parent and has to survive.
        b->setParent(world.cameras[0]);
        c->setParent(b);

        dvrSharedObject<dvrCore::ObjectList const> const before = core.getObjects();
        core.removeChildren(*world.cameras[1]);
        // Compares the handles, not the contents: without a removal the core must keep the very
        // same list and not put an equal copy in its place.
        CHECK(core.getObjects() == before); // nothing to remove: the list stays as it is
        core.removeChildren(*world.cameras[0]);
        CHECK_EQUAL("E", listed(core));
    }

    TEST(SetAndGetGoWhereTheirKindSaysUnderItsRight)
    {
        World world;
        dvrCore& core = *world.core.core;
        dvrSharedObject<dvrObject> const bound = addObject(core, "tripwire", "bound");
        dvrSharedObject<dvrObject> const hidden = addObject(core, "tripwire", "hidden");
        dvrSharedObject<dvrObject> const loose = addObject(core, "tripwire", "loose");
        dvrSharedObject<dvrObject> const button = addObject(core, "gadget", "button");
        {
            SystemLogin const system;
            // The two tripwires are tied to a camera in different ways, "bound" through its
            // setting and "hidden" through its parent, and "loose" not at all. The rights check
            // has to take both ways into account.
            bound->getSettingSet()->setSn(dvr::US("analytic_camera"), dvr::US("cam0"));
            hidden->setParent(world.cameras[1]);
        }

        // Reads the integer "value" of the target of a line after it ran; -1 when it has none.
        auto value = [&](std::string const& kind, std::string const& id) -> int {
            // "vcamera" is read like a camera although the dispatch does not know the kind, so
            // that its row can show that cam0 kept its value. The ids must exist, because the
            // result of the lookup is used without a test for null.
            if (kind == "camera" || kind == "vcamera")
                return core.getCameraContainer()->getCamera(dvr::UString::fromUTF8(id))->getSettingSet()->getI(dvr::US("value"));
            if (kind == "device")
                return world.device->getSettingSet()->getI(dvr::US("value"));
            return core.getObject(dvr::UString::fromUTF8(id))->getSettingSet()->getI(dvr::US("value"));
        };

        struct Case {
            char const* name;
            char const* login;
            char const* verb;
            char const* kind;
            char const* id;
            bool applied;
        };
        // For listed objects the id finds the target and the object's own type decides the right:
        // "object" and "internalbutton" both reach the gadget, which takes c_setup. A camera
        // stores the value of a "get" line as well, while listed objects ignore "get".
        Case const cases[] = {
            {"camera seen and adjusted", "adjuster", "set", "camera", "cam0", true},
            {"camera adjusted but not seen", "adjuster", "set", "camera", "cam1", false},
            {"camera seen, not adjusted", "setup", "set", "camera", "cam0", false},
            {"camera by get", "adjuster", "get", "camera", "cam0", true},
            {"device with c_devadjust", "setup", "set", "device", "dev", true},
            {"device without", "adjuster", "set", "device", "dev", false},
            {"analytics on a visible camera", "adjuster", "set", "tripwire", "bound", true},
            {"analytics under a hidden camera", "adjuster", "set", "tripwire", "hidden", false},
            {"analytics bound to no camera", "adjuster", "set", "tripwire", "loose", true},
            {"analytics without c_camadjust", "setup", "set", "tripwire", "bound", false},
            {"kind word does not pick the object", "adjuster", "set", "object", "button", false},
            {"button with c_setup", "setup", "set", "internalbutton", "button", true},
            {"listed objects take no get", "setup", "get", "internalbutton", "button", false},
            {"nobody logged in", "nobody", "set", "internalbutton", "button", false},
            {"administrator", "admin", "set", "camera", "cam1", true},
            {"unknown kind", "admin", "set", "vcamera", "cam0", false},
        };
        // Gives each row a number of its own, so an applied line cannot be mistaken for an old
        // value. Row 1 sets cam0 to 1, the refused row 3 offers 3 and must still read 1, and row 4
        // sets it to 4.
        int next = 1;
        for (Case const& c : cases) {
            world.login(c.login);
            int const before = value(c.kind, c.id);
            dvrCommand const command = line({c.verb, c.kind, c.id, "value", "int", std::to_string(next)});
            if (std::string(c.verb) == "get")
                core.get(command);
            else
                core.set(command);
            CHECK_CASE_EQUAL(c.name, c.applied ? next : before, value(c.kind, c.id));
            ++next;
        }

        // Rebinding analytics to a camera the login may not see is refused.
        world.login("adjuster");
        core.set(line({"set", "tripwire", "loose", "analytic_camera", "string", "cam1"}));
        // The setting was never filled before, so empty means the refused line stored nothing. The
        // same line with cam0, which the adjuster may see, goes through.
        CHECK(loose->getSettingSet()->getS(dvr::US("analytic_camera")).empty());
        core.set(line({"set", "tripwire", "loose", "analytic_camera", "string", "cam0"}));
        CHECK_EQUAL("cam0", str(loose->getSettingSet()->getS(dvr::US("analytic_camera"))));
    }

    TEST(GlobalUserAndGroupLinesNeedTheirRights)
    {
        World world;
        dvrCore& core = *world.core.core;
        struct Case {
            char const* name;
            char const* login;
            std::vector<std::string> words;
            char const* key; // what to read back: "global:<name>", "user:<id>:<name>", "group"
            char const* expected;
        };
        // Read once before the rows run, because they change the group's "name" setting and the
        // later lines must still reach the same group.
        std::string const setupGroup = str(world.setups->getName());
        // The rows share one world and depend on their order. A refused line is expected to show
        // the value of the last one that was accepted: after "r1" the refused "r2" still reads
        // "r1", and "G3" still reads "G2".
        Case const cases[] = {
            {"global with c_setup", "setup", {"set", "global", "global", "recordername", "string", "r1"},
             "global:recordername", "r1"},
            {"global without", "adjuster", {"set", "global", "global", "recordername", "string", "r2"},
             "global:recordername", "r1"},
            {"recording space needs c_recspaces too", "setup",
             {"set", "global", "global", "recordingspaceid0", "string", "x"}, "global:recordingspaceid0", ""},
            {"recording space as administrator", "admin",
             {"set", "global", "global", "recordingspaceid0", "string", "x"}, "global:recordingspaceid0", "x"},
            {"group without c_groups", "adjuster", {"set", "group", setupGroup, "name", "string", "G1"}, "group", "Setup"},
            {"group with c_groups", "setup", {"set", "group", setupGroup, "name", "string", "G2"}, "group", "G2"},
            {"get of a group does nothing", "admin", {"get", "group", setupGroup, "name", "string", "G3"}, "group", "G2"},
            {"user by administrator", "admin", {"set", "user", "plain", "name", "string", "P1"}, "user:plain:name", "P1"},
            {"user without c_users", "setup", {"set", "user", "plain", "name", "string", "P2"}, "user:plain:name", "P1"},
        };
        for (Case const& c : cases) {
            world.login(c.login);
            dvrCommand const command = line(c.words);
            if (command.command == dvr::US("get"))
                core.get(command);
            else
                core.set(command);
            std::string const key = c.key;
            dvr::UString actual;
            // rfind with position 0 tests whether the key starts with "global:". That prefix has 7
            // characters, so substr(7) turns "global:recordername" into "recordername".
            if (key.rfind("global:", 0) == 0)
                actual = core.getSettings()->getS(dvr::UString::fromUTF8(key.substr(7)));
            else if (key == "group")
                actual = world.setups->getSettingSet()->getS(dvr::US("name"));
            else
                actual = core.users().getUserById(dvr::US("plain"))->getSettingSet()->getS(dvr::US("name"));
            CHECK_CASE_EQUAL(c.name, std::string(c.expected), str(actual));
        }
    }

    TEST(ObjectVerbRights)
    {
        World world;
        dvrCore& core = *world.core.core;
        addObject(core, "gadget", "button");
        addObject(core, "tripwire", "wire");
        struct Case {
            char const* name;
            char const* login;
            std::vector<std::string> words;
            bool allowed;
        };
        // Allowed lines are really carried out, so the order counts. "wire" is put under cam0,
        // stays there when both lines towards cam1 are refused, and can therefore be deleted by
        // the adjuster at the end.
        Case const cases[] = {
            {"add analytics as adjuster", "adjuster", {"add", "tripwire", "w2"}, true},
            {"add a button as adjuster", "adjuster", {"add", "gadget", "b2"}, false},
            {"add a button with c_setup", "setup", {"add", "gadget", "b2"}, true},
            {"add as plain user", "plain", {"add", "tripwire", "w3"}, false},
            {"parent to a visible camera", "adjuster", {"addparent", "wire", "cam0"}, true},
            {"parent to a hidden camera", "adjuster", {"addparent", "wire", "cam1"}, false},
            {"analytics under a camera, with c_setup only", "setup", {"addparent", "wire", "cam1"}, false},
            {"del a button as adjuster", "adjuster", {"del", "button"}, false},
            {"del analytics on a visible camera", "adjuster", {"del", "wire"}, true},
            {"set of another kind is not judged here", "plain", {"set", "camera", "cam1", "value", "int", "1"}, true},
            {"event-like verbs stay open", "plain", {"pressbutton", "button"}, true},
        };
        for (Case const& c : cases) {
            world.login(c.login);
            // The question comes before the handler runs, because a line that has been carried out
            // changes the objects on which the answer depends.
            CHECK_CASE_EQUAL(c.name, c.allowed, core.hasObjectRights(line(c.words)));
            if (c.words[0] != "set" && c.words[0] != "pressbutton") {
                // The handler runs the same check.
                dvrCommand const command = line(c.words);
                bool const done = c.words[0] == "add" ? core.add(command)
                                  : c.words[0] == "del" ? core.del(command)
                                                        : core.addParent(command);
                CHECK_CASE_EQUAL(c.name, c.allowed, done);
            }
        }
        // The last account is logged out first, so the right to delete comes from the system login
        // alone.
        world.login("nobody");
        SystemLogin const system;
        CHECK(core.hasObjectRights(line({"del", "button"})));
    }

    TEST(FindSettingAndLegacyLinks)
    {
        World world;
        dvrCore& core = *world.core.core;
        struct Case {
            char const* kind;
            char const* id;
            char const* name;
            bool found;
        };
        // The id of a "global" row is ignored, hence "whatever". The rows that find nothing cover
        // a missing camera, a missing setting on an existing camera, and a tripwire id while no
        // object has been listed yet.
        Case const cases[] = {
            {"global", "whatever", "recordername", true}, {"device", "dev", "value", true},
            {"camera", "cam1", "value", true},            {"user", "plain", "loginname", true},
            {"camera", "nosuch", "value", false},         {"camera", "cam1", "nosuch", false},
            {"tripwire", "x", "value", false},
        };
        for (Case const& c : cases) {
            std::string const name = std::string(c.kind) + " " + c.id + " " + c.name;
            std::shared_ptr<dvrSetting> const setting = findSetting(
                dvr::UString::fromASCII(c.kind), dvr::UString::fromASCII(c.id), dvr::UString::fromASCII(c.name));
            CHECK_CASE_EQUAL(name, c.found, setting != nullptr);
            // The name can be compared just for rows that found something; for the others the null
            // result was the whole check.
            if (setting)
                CHECK_CASE_EQUAL(name, std::string(c.name), str(setting->name()));
        }

        dvrSharedObject<dvrObject> const wire = addObject(core, "tripwire", "wire");
        dvrSettingSet* const settings = wire->getSettingSet();
        std::string const uuid = "0b1c2d3e-4f50-4617-8899-aabbccddeeff";
        struct Link {
            std::string value;
            std::string expected;
        };
        // Old names of a device, a camera and an account are replaced by their getName(). A UUID
        // that belongs to nothing, an unknown word and an empty value must come through unchanged,
        // so that an unresolved link is not lost.
        Link const links[] = {
            {"dev", str(world.device->getName())},
            {"cam1", str(world.cameras[1]->getName())},
            {"plain", str(world.users[3]->getName())},
            {uuid, uuid},
            {"nothing", "nothing"},
            {"", ""},
        };
        SystemLogin const system;
        for (Link const& link : links) {
            // The links are rewritten in place, so both settings are filled anew for each row.
            // "cam1" could be resolved, as the second row shows; that it stays as it is in
            // "analytic_camera" proves that the flag decides and not the value.
            settings->setSn(dvr::US("link"), dvr::UString::fromUTF8(link.value));
            settings->setSn(dvr::US("analytic_camera"), dvr::US("cam1")); // not an object link
            core.resolveLegacyObjectLinks(settings);
            CHECK_CASE_EQUAL(link.value, link.expected, str(settings->getS(dvr::US("link"))));
            CHECK_CASE_EQUAL(link.value, std::string("cam1"), str(settings->getS(dvr::US("analytic_camera"))));
        }
    }

    TEST(CopyCandidates)
    {
        TestCore core;
        SystemLogin const system;
        std::vector<dvrSharedObject<dvrDevice>> devices;
        // Two devices of the same type and one of another, so that the device query below can tell
        // a matching type from a different one.
        for (char const* type : {"client", "client", "io"}) {
            devices.emplace_back(new TestDevice(type));
            core->add(devices.back());
        }
        auto camera = [&](dvrSharedObject<dvrDevice> const& device) {
            dvrSharedObject<dvrCamera> made(new TestCamera(device.operator->()));
            core->add(made);
            return made;
        };
        dvrSharedObject<dvrCamera> const linkA1 = camera(devices[0]);
        dvrSharedObject<dvrCamera> const linkA2 = camera(devices[0]);
        dvrSharedObject<dvrCamera> const linkB = camera(devices[1]);
        dvrSharedObject<dvrCamera> const local = camera(devices[2]);
        core->add(dvrSharedObject<dvrCamera>(new TestCamera(nullptr))); // no device: in no list

        dvrCore::ObjectList compatible;
        dvrCore::ObjectList other;
        // For a camera the device draws the line: linkA2 shares linkA1's device and is compatible,
        // linkB and local go into the other list. The camera itself and the one without a device
        // appear in neither.
        core->objectsWithCopyCompatibleSettings(linkA1.operator->(), compatible, other);
        CHECK_EQUAL(1u, compatible.size());
        CHECK(compatible.front() == linkA2);
        CHECK_EQUAL(2u, other.size()); // the other link's camera and the local one

        // Emptied so that the counts below come from the second query alone.
        compatible.clear();
        other.clear();
        // For a device the type decides. Both "client" devices are compatible, and the "io" device
        // is left out altogether, whereas cameras that do not match are reported in the other
        // list.
        core->objectsWithCopyCompatibleSettings(devices[0].operator->(), compatible, other);
        CHECK_EQUAL(2u, compatible.size()); // both links, itself included
        CHECK(other.empty());
    }
}
