// The entity manager: its groups, the operations by path and the console verbs of the tree, with the
// rights a user's change must pass.
#include "objects/entity_manager.h"

#include "objects/tests/entity_fixture.h"
#include "objects/tests/recorder_fixture.h"
#include "testing/case_check.h"
#include "tools/command.h"

#include <UnitTest++/UnitTestPP.h>

#include <vector>

namespace {

using dvr::UString;
using entity_fixture::Heard;
using entity_fixture::NotifyLog;
using recorder_fixture::Login;
using recorder_fixture::Recorder;
using recorder_fixture::Rights;

// Parameters are appended in the order given and exactly as written, so a value for setproperty
// must already be in its text form, such as "Disk%20full".
dvrCommand command(char const* verb, std::vector<char const*> const& params)
{
    dvrCommand c(UString::fromUTF8(verb));
    for (char const* p : params)
        c << UString::fromUTF8(p);
    return c;
}

// The description of the error at path, or "-" when there is none.
std::string description(dvrEntityManager& manager, char const* path)
{
    dvrSharedObject<dvrEntity> holder;
    // The cast yields null both when nothing is at the path and when the node there is no error,
    // so either case reads "-". An error whose description is empty reads "" instead, and the
    // tests rely on that difference to tell an unchanged error from a removed one.
    auto const* error = dynamic_cast<dvr::Error*>(manager.findChild(dvrEntityPath(UString::fromUTF8(path)), holder));
    return error == nullptr ? "-" : error->description.getValue().getUTF8();
}

TEST(EntityManagerShape)
{
    dvrEntityManager manager;
    CHECK(manager.getPath().isRoot());
    CHECK(manager.isInitialized());
    CHECK(manager.isMaster());
    entity_fixture::PathRecorder walk;
    manager.for_each(walk);
    // The walk starts at the root, whose path is the empty text, and then meets the groups in
    // alphabetical order. Whole vectors are compared, so a new group or another order fails here.
    std::vector<std::string> const expected = {"", "analytics_responses", "errors", "sessions"};
    CHECK(expected == walk.paths);

    // Elements of each group are of the group's type; sessions come from the playback area's maker.
    CHECK(manager.add(dvrEntityPath(UString("errors/e@1")), true).dynamicCast<dvr::Error>());
    CHECK(manager.add(dvrEntityPath(UString("analytics_responses/r")), true).dynamicCast<analytics::Response>());
    CHECK(manager.add(dvrEntityPath(UString("sessions/3")), true));
}

// The cases share one manager and run in order, each building on the state the earlier ones left:
// the first adds errors/e@1, a later one sets its description, and the last removes it. Moving or
// dropping a case changes what the following ones must expect.
TEST(EntityManagerConsoleVerbs)
{
    Login const system(true);
    dvrEntityManager manager;
    NotifyLog log;
    log.watch(manager);

    struct Case {
        char const* name;
        dvrCommand cmd;
        char const* expectedDescription; // of errors/e@1 afterwards
        std::vector<Heard> heard;
    };
    std::vector<Case> const cases = {
        {"addentity adds initialised",
         command("addentity", {"errors/e@1"}),
         "",
         {{DVR_NOTIFY_CHILD_ADDED, "errors/e@1"}}},
        {"addentity of an existing one does nothing", command("addentity", {"errors/e@1"}), "", {}},
        {"parent is a property", command("addentity", {"errors/e@1/description/x"}), "", {}},
        {"parent is a plain entity", command("addentity", {"errors/e@1/x"}), "", {}},
        {"parent is missing", command("addentity", {"nothing/x"}), "", {}},
        {"setproperty sets the text form",
         command("setproperty", {"errors/e@1/description", "Disk%20full"}),
         "Disk%20full",
         {{DVR_NOTIFY_PROPERTY_UPDATED, "errors/e@1/description"}}},
        {"setproperty with three parameters is ignored",
         command("setproperty", {"errors/e@1/description", "a", "b"}),
         "Disk%20full",
         {}},
        {"setproperty on a group or entity", command("setproperty", {"errors/e@1", "x"}), "Disk%20full", {}},
        {"setproperty with an unreadable value",
         command("setproperty", {"errors/e@1/resolved", "yes"}),
         "Disk%20full",
         {}},
        {"unknown verb", command("addentities", {"errors/f@1"}), "Disk%20full", {}},
        {"addentity with two parameters", command("addentity", {"errors/f@1", "x"}), "Disk%20full", {}},
        {"removeentity removes",
         command("removeentity", {"errors/e@1"}),
         "-",
         {{DVR_NOTIFY_CHILD_REMOVED, "errors/e@1"}}},
    };
    for (Case const& c : cases) {
        manager.handleCommand(c.cmd);
        CHECK_CASE_EQUAL(c.name, std::string(c.expectedDescription), description(manager, "errors/e@1"));
        // The second case expects silence right after the first has heard an addition, so take()
        // is called once per case: what it returns has to cover that case alone.
        CHECK_CASE(c.name, c.heard == log.take());
    }
    // The loop looks only at errors/e@1. An empty group at the end shows that the rejected
    // commands naming errors/f@1 left nothing behind either.
    CHECK_EQUAL(0u, manager.errors.getElements()->size());
}

TEST(EntityManagerUserChangesNeedRights)
{
    Recorder recorder(12345);
    Recorder::Scope const scope(recorder);
    dvrEntityManager& manager = *recorder.manager;
    {
        Login const system(true);
        manager.handleCommand(command("addentity", {"errors/e@12345"}));
        manager.handleCommand(command("addentity", {"analytics_responses/r"}));
    }
    Login const user(false);
    Rights const viewOnly({"c_viewsystemerrors"});

    // A user who may only see the error changes neither it nor its properties.
    manager.handleCommand(command("setproperty", {"errors/e@12345/description", "mine"}));
    manager.handleCommand(command("removeentity", {"errors/e@12345"}));
    // One check covers both refused commands: "mine" would mean the property was set, "-" that the
    // entity was removed.
    CHECK_EQUAL("", description(manager, "errors/e@12345"));
    // Entities without rights of their own stay changeable.
    manager.handleCommand(command("setproperty", {"analytics_responses/r/detected", "1"}));
    CHECK(manager.analytics_responses.getElements()->begin()->second->detected.getValue());

    // The trusted path of the system's own code is not checked.
    CHECK(manager.setValue(dvrEntityPath(UString("errors/e@12345/description")), "system"));
    CHECK_EQUAL("system", description(manager, "errors/e@12345"));
    // Access defaults to trusted, as the call above shows; with checked access the same call is
    // held to the user's rights and reports the refusal as false.
    CHECK(!manager.setValue(dvrEntityPath(UString("errors/e@12345/description")), "x", dvrEntityAccess::checked));

    // With the second right added, the two commands that had no effect above now go through, first
    // the change and then the removal.
    Rights const both({"c_viewsystemerrors", "c_acksystemerrors"});
    manager.handleCommand(command("setproperty", {"errors/e@12345/description", "mine"}));
    CHECK_EQUAL("mine", description(manager, "errors/e@12345"));
    manager.handleCommand(command("removeentity", {"errors/e@12345"}));
    CHECK_EQUAL("-", description(manager, "errors/e@12345"));
}

TEST(EntityManagerClear)
{
    Login const system(true);
    dvrEntityManager manager;
    for (char const* path : {"errors/a", "errors/b", "analytics_responses/r"})
        manager.add(dvrEntityPath(UString::fromUTF8(path)), true);
    manager.clear(dvrEntityPath(UString("errors")));
    CHECK_EQUAL(0u, manager.errors.getElements()->size());
    CHECK_EQUAL(1u, manager.analytics_responses.getElements()->size());
    manager.clear(dvrEntityPath(UString("nothing")));
    // The empty path is the root, so the groups below it are emptied and the remaining response
    // goes.
    manager.clear(dvrEntityPath());
    CHECK_EQUAL(0u, manager.analytics_responses.getElements()->size());
}

} // namespace
