// Tests of the rights checks of the current login: the system flag, god mode, named rights, camera
// rights, the modification of user accounts, logging in and out, and the recording-space settings.
#include "core/core.h"

#include "core/tests/console_fixture.h"
#include "core/tests/core_object_fixture.h"
#include "core/tests/services_fixture.h"
#include "devices/camera_container.h"
#include "devices/tests/container_fixture.h"
#include "database/record_search.h"
#include "testing/case_check.h"
#include "tools/camera_id.h"
#include "tools/command.h"
#include "users/abstract_user_manager.h"
#include "users/group.h"
#include "users/group_manager.h"
#include "users/user.h"

#include <UnitTest++/UnitTestPP.h>

#include <memory>
#include <string>
#include <vector>

using container_fixture::TestCamera;
using container_fixture::TestDevice;
using core_object_fixture::NotifyCounter;
using core_object_fixture::TestCore;
using dvr::testing::SystemLogin;

namespace {

// Builds the five-part "set" command (kind, object name, key, type, value) and hands it straight
// to the object, so the set-up takes the command path instead of writing to the settings directly.
// The name is the object's own, so the command names its receiver.
void setLine(dvrObject& object, char const* kind, char const* key, char const* type, dvr::UString const& value)
{
    dvrCommand command(dvr::US("set"));
    command << dvr::UString::fromASCII(kind) << object.getName() << dvr::UString::fromASCII(key)
            << dvr::UString::fromASCII(type) << value;
    object.handleCommand(command);
}

// A core with five cameras on devices 1 to 5 (channel 0 to 4), an administrator, a user of a group
// that holds "c_setup" and "c_users" and may see the first two cameras, and a user without a group.
struct Accounts {
    Accounts()
    {
        // Device IDs count from 1 and channels from 0, so the camera of round i has the ID pair (i
        // + 1, i). The last one, "cam4", is device 5, channel 4, which is the pair RightsByLogin
        // asks for.
        for (int i = 0; i < 5; ++i) {
            auto* const device = new TestDevice("io");
            device->getSettingSet()->setIn(dvr::US("ID"), i + 1);
            devices.emplace_back(device);
            dvrSharedObject<dvrCamera> camera(new TestCamera(device));
            // Name and channel are set before the container gets the camera, so it is added with
            // its final identity.
            camera->parseId(dvr::UString::fromASCII("cam" + std::to_string(i)));
            camera->selectChannel(i);
            core->getCameraContainer()->addCamera(camera);
            cameras.push_back(camera);
        }
        // The first account ends god mode and nobody is logged in here, so the rest of the set-up
        // runs with the system flag. The guard goes with the constructor, and the tests start
        // without it.
        SystemLogin const system;
        admin = core->getUserManager()->addUser(dvr::US("admin"), dvr::UString(), boost::none);
        staff = core->getUserManager()->addUser(dvr::US("staff"), dvr::UString(), boost::none);
        guest = core->getUserManager()->addUser(dvr::US("guest"), dvr::UString(), boost::none);
        group = core->getGroupManager()->createGroup(dvr::US("Staff"));
        setLine(*group, "group", "c_setup", "int", dvr::US("1"));
        setLine(*group, "group", "c_users", "int", dvr::US("1"));
        // With the permission for all cameras off, the comma-separated list of names set next
        // decides: the first two cameras are permitted, the other three are not.
        setLine(*group, "group", "permitallcameras", "int", dvr::US("0"));
        setLine(*group, "group", "permittedcameras", "string", cameras[0]->getName() + dvr::US(",") + cameras[1]->getName());
        setLine(*staff, "user", "group", "string", group->getName());
    }

    std::vector<dvrSharedObject<dvrDevice>> devices; // outlive the core, whose cameras point to them
    // Members go in reverse order: first the handles to group, users and cameras below, then the
    // core, then the devices above. Moving the core changes what is still alive during its
    // shut-down.
    TestCore core;
    std::vector<dvrSharedObject<dvrCamera>> cameras;
    dvrSharedObject<dvrUser> admin;
    dvrSharedObject<dvrUser> staff;
    dvrSharedObject<dvrUser> guest;
    std::shared_ptr<dvrGroup> group;
};

// The interface object's login prompt: counts its prompts and logs the chosen user in when asked for
// "c_users" with the flag.
class Prompt : public core_fixture::ApplicationFake {
public:
    // Returns true only after a login took place, which tells the caller to check the right again.
    // A wrong right, a missing flag, no chosen user or no core gives false, but the prompt is
    // counted all the same.
    bool queryLogin(dvr::UString const& right, bool flag, dvrAbortChecker*) override
    {
        ++prompts;
        if (right != dvr::US("c_users") || !flag || !login || g_core == nullptr)
            return false;
        g_core->loginAs(login);
        // The chosen user serves for one prompt. A second prompt finds none and returns false, so
        // a caller that asks in a loop comes to an end.
        login = dvrSharedObject<dvrUser>();
        return true;
    }

    int prompts = 0;
    dvrSharedObject<dvrUser> login;
};

} // namespace

SUITE(CoreRights)
{
    TEST(GodModeLastsWhileNoAccountExists)
    {
        TestCore core;
        // The camera has no device and is not added to the container, so the rights granted to it
        // below can come from god mode alone.
        dvrSharedObject<dvrCamera> const camera(new TestCamera(nullptr));
        CHECK(core->isGodMode());
        CHECK(core->hasRights(dvr::US("c_setup")));
        CHECK(core->hasCamRights(camera.operator->()));
        // hasCamRights also takes a name or an ID pair; the cast picks the overload for a camera
        // pointer.
        CHECK(core->hasCamRights(static_cast<dvrCamera const*>(nullptr)));
        // An explicit user is asked itself.
        dvrSharedObject<dvrUser const> const loose(new dvrUser(core.core.get()));
        // The loose user was not added through the user manager, so god mode still holds for the
        // current login, yet it does not extend to a user passed in.
        CHECK(!core->hasRights(loose, dvr::US("c_setup")));

        dvr::UString error;
        dvrSharedObject<dvrUser> const user = core->getUserManager()->addUser(dvr::US("a"), dvr::UString(), boost::none);
        CHECK(!core->isGodMode());
        CHECK(!core->hasRights(dvr::US("c_setup")));
        CHECK(!core->hasCamRights(camera.operator->()));
        {
            // With an account present and nobody logged in, the current login has no rights left,
            // so the deletion runs with the system flag.
            SystemLogin const system;
            CHECK(core->getUserManager()->delUser(user->getName(), error));
        }
        // God mode follows the accounts that exist now: it comes back once the last one is
        // deleted.
        CHECK(core->isGodMode());
    }

    TEST(RightsByLogin)
    {
        Accounts accounts;
        dvrCore& core = *accounts.core.core;
        struct Case {
            char const* name;
            dvrSharedObject<dvrUser> user;
            bool system;
            bool setup, quit, nullCamera, camera0, camera4;
        };
        // The values after the user are system, setup, quit, nullCamera, camera0 and camera4.
        // Staff gets c_setup but not c_quit, because its group was given just c_setup and c_users.
        // A missing camera is refused even to admin and passes with the system flag alone.
        Case const cases[] = {
            {"nobody", {}, false, false, false, false, false, false},
            {"admin", accounts.admin, false, true, true, false, true, true},
            {"staff", accounts.staff, false, true, false, false, true, false},
            {"guest", accounts.guest, false, false, false, false, false, false},
            {"system", {}, true, true, true, true, true, true},
        };
        for (Case const& c : cases) {
            // Each case starts from an empty login, otherwise the "system" row would run with
            // guest still logged in.
            dvr::LoginState::current() = dvr::LoginState();
            if (c.user)
                core.loginAs(c.user);
            SystemLogin const system(c.system);
            CHECK_CASE(c.name, c.setup == core.hasRights(dvr::US("c_setup")));
            CHECK_CASE(c.name, c.quit == core.hasRights(dvr::US("c_quit")));
            CHECK_CASE(c.name, c.nullCamera == core.hasCamRights(static_cast<dvrCamera const*>(nullptr)));
            CHECK_CASE(c.name, c.camera0 == core.hasCamRights(accounts.cameras[0].operator->()));
            CHECK_CASE(c.name, c.camera4 == core.hasCamRights(accounts.cameras[4].operator->()));
            CHECK_CASE(c.name, c.camera0 == core.hasCamRights(accounts.cameras[0]->getName()));
            CHECK_CASE(c.name, c.camera4 == core.hasCamRights(dvr::US("cam4")));
            CHECK_CASE(c.name, c.camera0 == core.hasCamRights(1u, 0u));
            CHECK_CASE(c.name, c.camera4 == core.hasCamRights(5u, 4u));
            // An unknown name or ID pair counts like a null camera: admin, who may see the real
            // cameras, is refused here.
            CHECK_CASE(c.name, c.nullCamera == core.hasCamRights(dvr::US("nosuchcamera")));
            CHECK_CASE(c.name, c.nullCamera == core.hasCamRights(9u, 9u));
            // An empty user passed explicitly does not stand for the current login: with staff
            // logged in this is false, though staff holds c_setup. The system flag still grants
            // it.
            CHECK_CASE(c.name, c.system == core.hasRights(dvrSharedObject<dvrUser const>(), dvr::US("c_setup")));
        }
    }

    TEST(CameraRightsOfARecordingSearch)
    {
        Accounts accounts;
        dvrCore& core = *accounts.core.core;
        core.loginAs(accounts.staff);
        dvrRecordSearch search;
        // The entry is for a camera that staff may see, but with an area of its own, so the check
        // below can tell an entry that was rewritten from one that was kept.
        search.getCameras()[dvrCameraID(1, 0)] = dvrRecordSearch::SearchArea{true, 0x400000003};
        // The flag starts with the opposite of the expected result, so the false below must come
        // from the call. The second search reuses it while false and expects true.
        bool all = true;
        core.getCamRights(&search, all);
        CHECK(!all);
        CHECK_EQUAL(2u, search.getCameras().size());
        for (dvrCameraID const id : {dvrCameraID(1, 0), dvrCameraID(2, 1)}) {
            auto const found = search.getCameras().find(id);
            CHECK(found != search.getCameras().end());
            // The preset area is gone: both permitted cameras, (1, 0) and (2, 1), come back
            // without an area search and with -1 as their area.
            if (found != search.getCameras().end())
                CHECK(!found->second.areaSearch && found->second.searchArea == -1);
        }

        SystemLogin const system;
        dvrRecordSearch untouched;
        core.getCamRights(&untouched, all);
        CHECK(all);
        // When all cameras are permitted the list stays empty and the flag alone says so; an empty
        // list must not be read as "no cameras".
        CHECK(untouched.getCameras().empty());
    }

    TEST(ModifyingUserAccounts)
    {
        Accounts accounts;
        dvrCore& core = *accounts.core.core;
        struct Case {
            char const* name;
            dvrSharedObject<dvrUser> login;
            bool emptyTarget, guestTarget, adminTarget;
        };
        // The columns are the empty, guest and admin targets. An empty target passes even with
        // nobody logged in. With c_users staff may change guest but not admin, and guest may not
        // even change its own account.
        Case const cases[] = {
            {"nobody", {}, true, false, false},
            {"admin", accounts.admin, true, true, true},
            {"staff with c_users", accounts.staff, true, true, false},
            {"guest without c_users", accounts.guest, true, false, false},
        };
        for (Case const& c : cases) {
            dvr::LoginState::current() = dvr::LoginState();
            if (c.login)
                core.loginAs(c.login);
            CHECK_CASE(c.name, c.emptyTarget == core.hasUserModRights(dvrSharedObject<dvrUser const>(), false));
            CHECK_CASE(c.name, c.guestTarget == core.hasUserModRights(accounts.guest, false));
            CHECK_CASE(c.name, c.adminTarget == core.hasUserModRights(accounts.admin, false));
        }
        // The last round left guest logged in, who was refused for this target, so the system flag
        // makes the difference.
        SystemLogin const system;
        CHECK(core.hasUserModRights(accounts.admin, false));
    }

    TEST(ModifyingWithPromptAsksUntilNobodyLogsIn)
    {
        Accounts accounts;
        dvrCore& core = *accounts.core.core;
        {
            core_fixture::InstalledApplication<Prompt> prompt;
            core.loginAs(accounts.guest);

            // The prompt has no user to log in and returns false, so the check gives up after one
            // prompt.
            CHECK(!core.hasUserModRights(accounts.admin, true));
            CHECK_EQUAL(1, prompt.prompts);
            CHECK(!core.hasUserModRights(accounts.admin, false));
            CHECK_EQUAL(1, prompt.prompts);

            // The prompt logs the administrator in: the check passes on the second round.
            prompt.prompts = 0;
            prompt.login = accounts.admin;
            CHECK(core.hasUserModRights(accounts.admin, true));
            // Round one fails for guest and prompts, the prompt logs admin in, and round two
            // passes without asking again: one prompt in all.
            CHECK_EQUAL(1, prompt.prompts);
            CHECK(core.getCurrentUser() == accounts.admin);

            // checkRights asks the prompt only when the current login lacks the right.
            prompt.prompts = 0;
            CHECK(checkRights(dvr::US("c_quit"), true));
            CHECK_EQUAL(0, prompt.prompts);
        }
        // Without a prompt nobody can be asked.
        dvr::LoginState::current() = dvr::LoginState();
        // The prompt went with the block above and the login is reset, so the request to ask has
        // nobody to turn to and the answer is no.
        CHECK(!checkRights(dvr::US("c_quit"), true));
    }

    TEST(LoginAndLogout)
    {
        Accounts accounts;
        dvrCore& core = *accounts.core.core;
        NotifyCounter logins(core, DVR_NOTIFY_LOGIN);

        // Logging out with nobody logged in raises no notification.
        core.logout(dvrCommand(dvr::US("logout")));
        CHECK_EQUAL(0, logins.count);

        core.loginAs(accounts.staff);
        // A repeated login of the same user is announced again: two logins give a count of 2, and
        // the logout below makes it 3.
        core.loginAs(accounts.staff);
        CHECK_EQUAL(2, logins.count);
        CHECK(core.getCurrentUser() == accounts.staff);
        CHECK(static_cast<dvrCore const&>(core).getCurrentUser() == accounts.staff);

        core.logout(dvrCommand(dvr::US("logout")));
        CHECK_EQUAL(3, logins.count);
        CHECK(!core.getCurrentUser());
    }

    TEST(RecordingSpaceSettingsNeedTheirRight)
    {
        struct Case {
            char const* kind;
            char const* name;
            bool required;
        };
        // Names starting with "recordingspace" need the right, while
        // "usenewrecordingspacesettings" must match in full: a "2" at its end already frees it.
        // Both rules hold for the kind "global" alone.
        Case const cases[] = {
            {"global", "recordingspace", true},
            {"global", "recordingspace_1_path", true},
            {"global", "usenewrecordingspacesettings", true},
            {"global", "recordingspac", false},
            {"global", "myrecordingspace", false},
            {"global", "usenewrecordingspacesettings2", false},
            {"device", "recordingspace_1_path", false},
            {"camera", "usenewrecordingspacesettings", false},
        };
        for (Case const& c : cases) {
            // The check reads nothing but the command, so this test builds no core. The parts
            // stand in the same order as in setLine.
            dvrCommand command(dvr::US("set"));
            command << dvr::UString::fromASCII(c.kind) << dvr::US("x") << dvr::UString::fromASCII(c.name)
                    << dvr::US("int") << dvr::US("1");
            CHECK_CASE(std::string(c.kind) + " " + c.name, c.required == requiresRights(command, dvr::US("c_recspaces")));
        }
    }
}
