// Tests of the rights the console asks before it runs a built-in verb, for each kind of login:
// the system, god mode, nobody logged in, and users holding one right each.
#include "core/console.h"

#include "console_fixture.h"
#include "core/command_parser.h"
#include "testing/case_check.h"
#include "testing/log_capture.h"
#include "users/user.h"

#include <UnitTest++/UnitTestPP.h>

#include <string>
#include <vector>

using dvr::UString;
using dvr::testing::LogCapture;
using dvr::testing::OutsideEffects;
using dvr::testing::StandInCore;
using dvr::testing::SystemLogin;

namespace {

struct RightsCase {
    char const* line;
    char const* right;         // the one right that lets a user run it; "" when it is open to all
    bool cameraDevice = false; // the device named by the line is itself a camera
};

enum class Account {
    none,
    administrator,
    withoutGroup,
};

// The kinds of login: the system flag, god mode, a real user account, and users holding the rights
// listed (granted by the stand-in core).
struct Login {
    char const* name;
    bool system;
    bool godMode;
    std::vector<std::string> rights;
    Account account = Account::none;
};

// Logs a new account in on the calling thread for its scope.
class LoggedIn {
public:
    explicit LoggedIn(Account account)
    {
        if (account == Account::none)
            return;
        dvrSharedObject<dvrUser> const user(new dvrUser(nullptr));
        if (account == Account::administrator)
            user->makeAdmin();
        m_user = user;
        dvrUser::setLoggedIn(dvr::LoginState::current(), user);
    }
    ~LoggedIn() { dvrUser::setLoggedIn(dvr::LoginState::current(), dvrSharedObject<dvrUser>()); }
    LoggedIn(LoggedIn const&) = delete;
    LoggedIn& operator=(LoggedIn const&) = delete;

private:
    dvrSharedObject<dvrUser> m_user;
};

} // namespace

SUITE(ConsoleRights)
{
    TEST(EachVerbRunsOnlyForLoginsWithItsRight)
    {
        RightsCase const cases[] = {
            {"quit", "c_quit"},
            {"adddevice rtsp cam1", "c_camsetup"},
            {"adddevice modbus io1", "c_devsetup"},
            {"adddevice nosuchtype x", "c_devsetup"},
            {"deldevice io1", "c_devsetup"},
            {"deldevice cam1", "c_camsetup", true},
            {"deldevices", "c_devsetup"},
            {"addcamera dev 0 cam", "c_camsetup"},
            {"delcamera cam", "c_camsetup"},
            {"delcameras", "c_camsetup"},
            {"adduser anna", "c_users"},
            {"deluser anna", "c_users"},
            {"delusers", "c_users"},
            {"addgroup staff", "c_groups"},
            {"delgroup staff", "c_groups"},
            {"addrule r1", "c_rules"},
            {"addrulenode r1 1 2 3 4 text", "c_rules"},
            {"touchurl http://127.0.0.1/", "c_rules"},
            {"serialwrite port=a text=b eol=c", "c_rules"},
            {"add floorplan f1", "c_setup"},
            {"addparent m1 cam1", "c_setup"},
            {"del m1", "c_setup"},
            {"set motiondetector m1 sensitivity int 5", "c_setup"},
            {"set tripwire w1 name string Gate", "c_setup"},
            {"set object o1 name string x", "c_setup"},
            {"set internalbutton b1 name string x", "c_setup"},
            {"set global 0 retention int 5", "c_setup"},
            {"set device io1 reconnect int 1", "c_devadjust"},
            {"set camera cam1 name string x", "c_camadjust"},
            {"get camera cam1 name", "c_camadjust"},
            {"set user nosuchuser admin int 1", "c_users"},
            {"set group staff c_setup int 1", "c_groups"},
            {"email recipients=a subject=b message=c", "c_rules"},
            // Open to every login: the handlers only report, or check what they need themselves.
            {"set printer p1 name string x", ""},
            {"event text 1341909605 door open", ""},
            {"userrecord cam1 30", ""},
            {"bookmark gate", "c_rec"},
            {"pressbutton b1", ""},
            {"logout", ""},
            {"dome cam1 preset 1", ""},
            {"refresh", ""},
        };
        Login const logins[] = {
            {"system", true, false, {}},
            {"god mode", false, true, {}},
            {"nobody", false, false, {}},
            {"viewer", false, false, {"c_view", "c_rec"}},
            {"rule maker", false, false, {"c_rules"}},
            {"device setup", false, false, {"c_devsetup"}},
            {"camera setup", false, false, {"c_camsetup"}},
            {"adjusting", false, false, {"c_camadjust", "c_devadjust"}},
            {"setup", false, false, {"c_setup"}},
            {"user admin", false, false, {"c_users", "c_groups", "c_quit"}},
            {"administrator account", false, false, {}, Account::administrator},
            {"account without a group", false, false, {}, Account::withoutGroup},
        };

        // The verbs whose work lies outside the core leave their effects here.
        OutsideEffects effects;
        for (RightsCase const& test : cases) {
            for (Login const& login : logins) {
                core_fixture::HeapHeld<StandInCore> const heldCore;
                StandInCore& core = heldCore.object();
                core.godMode = login.godMode;
                core.cameraDevice = test.cameraDevice;
                core.granted.insert(login.rights.begin(), login.rights.end());
                SystemLogin const flag(login.system);
                LoggedIn const account(login.account);
                dvrConsole console;
                LogCapture const log;
                effects.take();

                // The check that rule actions stored by a login ask gives the answer the run gives.
                bool const permitted = console.mayRun(parseCommand(UString::fromUTF8(test.line)));
                console.parseLine(UString::fromUTF8(test.line));

                std::string const right = test.right;
                bool const expected = login.system || login.godMode || login.account == Account::administrator ||
                                      right.empty() || core.granted.count(right) > 0;
                bool const ran = !core.calls.empty() || !effects.take().empty();
                std::string const name = std::string(test.line) + " / " + login.name;
                CHECK_CASE_EQUAL(name, expected, ran);
                CHECK_CASE_EQUAL(name, expected, permitted);
                CHECK_CASE(name, log.messages().empty());
            }
        }
    }
}
