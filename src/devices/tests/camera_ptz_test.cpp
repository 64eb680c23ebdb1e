// Tests of a camera's dome: the verbs and the rights they need, the dome made from the settings, and
// the patrol over a preset list on a fixed clock.
#include "devices/tests/camera_fixture.h"

#include "serial/tests/no_serial_settings.h"
#include "serial/tests/pseudo_terminal.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

using camera_fixture::setLine;

// A base class is built before the members, so the services are in place before the camera exists
// and outlive it. `settings` refers into the camera and must stay declared below it.
struct PtzFixture : camera_fixture::Services {
    camera_fixture::PlainCamera camera;
    dvrSettingSet& settings = *camera.getSettingSet();

    PtzFixture()
    {
        setLine(camera, "domecom", "string", "ttyS1");
        setLine(camera, "dometype", "string", "testdome");
    }

    // Puts the camera's name first, so the words start at param[1]: {"preset", "goto", "4"} leaves
    // the number in param[3], the same place where the patrol's own queued commands carry it.
    dvrCommand dome(std::initializer_list<char const*> words) const
    {
        dvrCommand command(dvr::US("dome"));
        command << camera.getName();
        for (char const* word : words)
            command << dvr::UString::fromUTF8(word);
        return command;
    }
    std::vector<std::string>& calls() { return domes.calls; }
    // Whole seconds, the unit in which the end of a hold is compared.
    std::int32_t now() const { return clock.get().secs(); }
};

SUITE(CameraPtz)
{
    // Each case gives the login at most one right, so a row shows both which right a verb needs
    // and what the dome receives. A command refused for lack of its right leaves the patrol
    // unheld. A permitted one holds it even when it then fails, as ptz with two arguments does, or
    // sends the dome nothing; among these rows only the goto marked "patrol" is permitted and
    // holds nothing.
    TEST_FIXTURE(PtzFixture, VerbsReachTheDomeOnlyWithTheirRight)
    {
        struct Case {
            char const* name;
            std::initializer_list<char const*> words;
            char const* right; // the one right the login holds; null: none
            bool result;
            char const* call; // what reaches the dome; empty: nothing
            bool holds;       // the patrol is held afterwards
        };
        // The first row expects factors of 5 tenths with the fraction cut towards zero: 10 * 5 /
        // 10 = 5, -5 * 5 / 10 = -2 and 3 * 5 / 10 = 1.
        Case const cases[] = {
            {"ptz scaled by the speed tenths", {"ptz", "10", "-5", "3"}, "c_ptz", true, "ptz 5 -2 1", true},
            {"ptz with two arguments", {"ptz", "10", "-5"}, "c_ptz", false, "", true},
            {"ptz without its right", {"ptz", "10", "-5", "3"}, "c_preset", false, "", false},
            {"goto needs c_preset", {"preset", "goto", "4"}, "c_preset", true, "goto 4", true},
            {"goto with c_ptz only", {"preset", "goto", "4"}, "c_ptz", false, "", false},
            {"store needs c_ptz", {"preset", "store", "4"}, "c_ptz", true, "store 4", true},
            {"store with c_preset only", {"preset", "store", "4"}, "c_preset", false, "", false},
            {"preset with another word", {"preset", "swap", "4"}, "c_ptz", true, "", true},
            {"patrol word without a right", {"preset", "goto", "4", "patrol"}, nullptr, false, "", false},
            {"patrol word holds nothing", {"preset", "goto", "4", "patrol"}, "c_preset", true, "goto 4", false},
            {"menu needs c_ptz", {"menu"}, nullptr, false, "", false},
            {"menu", {"menu"}, "c_ptz", true, "special menu", true},
            {"onoff", {"onoff"}, "c_ptz", true, "special onoff", true},
            {"text set takes the first character", {"text", "set", "2", "Hello"}, "c_ptz", true, "text 2 H", true},
            {"text set without character", {"text", "set", "2"}, "c_ptz", true, "", true},
            {"text clear", {"text", "clear"}, "c_ptz", true, "clear", true},
            {"focus", {"focus", "7"}, "c_ptz", true, "focus 7", true},
            {"iris reads a missing number as 0", {"iris"}, "c_ptz", true, "iris 0", true},
            {"pattern run", {"pattern", "run"}, "c_ptz", true, "pattern run", true},
            {"pattern with another word", {"pattern", "wobble"}, "c_ptz", true, "", true},
            {"other words are special", {"zoomin", "fast"}, "c_ptz", true, "special zoomin fast", true},
            {"goto after another verb is special", {"aux", "goto", "4"}, "c_preset", false, "", false},
        };
        // Must stay below the 100 s between two cases, so that a hold set by one case has run out
        // when the next begins.
        settings.setI(dvr::US("ptz_patrol_timeout"), 30);
        for (Case const& c : cases) {
            // The rights are shared by the whole loop; without clearing them a case would also
            // hold those of the cases before it.
            rights.held.clear();
            if (c.right != nullptr)
                rights.held.insert(c.right);
            calls().clear();
            // A hold set at second T ends at T + 30 and the next case runs at T + 100. An old hold
            // therefore lies in the past and cannot pass for a new one in the checks below.
            clock.advance(dvrTime(100));
            bool const result = camera.handleDomeCommand(dome(c.words));
            CHECK_CASE_EQUAL(c.name, c.result, result);
            // front() on an empty vector is undefined, so no call at all is turned into the empty
            // text that the table uses for it.
            CHECK_CASE_EQUAL(c.name, std::string(c.call), calls().empty() ? std::string() : calls().front());
            // Compares the exact end only where a hold is expected; otherwise both sides are 0 and
            // the check after it decides, by requiring an end that is already past.
            CHECK_CASE_EQUAL(c.name, c.holds ? now() + 30 : 0, c.holds ? camera.ptz().holdUntil() : 0);
            CHECK_CASE(c.name, c.holds || camera.ptz().holdUntil() < now());
        }
    }

    TEST_FIXTURE(PtzFixture, TheDomeFollowsItsSettings)
    {
        setLine(camera, "domeaddr", "int", "3");
        setLine(camera, "dometype", "string", "testdome");
        // The dome is asked for by port, address and type in this order. The port still comes from
        // the fixture's constructor, so changing the address did not lose it.
        CHECK_EQUAL("ttyS1 3 testdome", domes.asked.back());
        CHECK(camera.ptz().ptzEnabled());
        CHECK_EQUAL(1, settings.getI(dvr::US("ptz_enabled")));
        CHECK_EQUAL(1, settings.getI(dvr::US("serial_ptz_enabled")));

        rights.held.insert("c_ptz");
        CHECK(camera.handleDomeCommand(dome({"ptz", "10", "20", "2"})));
        // The settings keep the scaled values, not the commanded ones: 10 * 5 / 10 = 5 for pan and
        // 20 * 5 / 10 = 10 for tilt.
        CHECK_EQUAL(5, settings.getI(dvr::US("ptz_pan")));
        CHECK_EQUAL(10, settings.getI(dvr::US("ptz_tilt")));

        // No dome: every command fails and the position reads 0.
        setLine(camera, "dometype", "string", "--none--");
        CHECK(!camera.ptz().ptzEnabled());
        CHECK_EQUAL(0, settings.getI(dvr::US("ptz_enabled")));
        // The login still holds c_ptz from above, so this failure comes from the missing dome and
        // not from a missing right.
        CHECK(!camera.handleDomeCommand(dome({"ptz", "10", "20", "2"})));
        CHECK_EQUAL(0, settings.getI(dvr::US("ptz_pan")));
        CHECK_EQUAL(-1, camera.ptz().setDome(dvr::UString(), 1, dvr::US("testdome")));
    }

    TEST_FIXTURE(PtzFixture, APtzCommandReachesASerialLineAsAPelcoDFrame)
    {
        // Takes the place of the fixture's recording domes, so it has to be installed before the
        // settings below make the camera ask for a dome.
        dvr::ScopedService<dvr::DomeProtocols> const serialDomes{&dvr::DomeProtocols::standIn()};
        dvr::testing::NoSerialSettings const noSerialSettings;
        dvr::testing::PseudoTerminal line(true);
        // Ten tenths leave the commanded numbers unscaled: 100 * 10 / 10 = 100, which is also what
        // ptz_pan shows at the end.
        for (char const* speed : {"domexspeed", "domeyspeed", "domezspeed"})
            settings.setI(dvr::UString::fromUTF8(speed), 10);
        setLine(camera, "domeaddr", "int", "1");
        setLine(camera, "domecom", "string", line.pathText());
        // Set last, so that the port and address of the new dome are already those of the pseudo
        // terminal rather than the fixture's ttyS1.
        setLine(camera, "dometype", "string", "pelcod");
        rights.held.insert("c_ptz");
        CHECK(camera.handleDomeCommand(dome({"ptz", "100", "100", "100"})));
        // The length is given because the third byte is zero and would otherwise end the string.
        // The last byte is the sum of the five between it and the leading 0xff, modulo 256: 0x01 +
        // 0x00 + 0x32 + 0x3f + 0x3f = 0xb1. Both speed bytes are 0x3f although 100 was commanded,
        // so the speed is limited on its way into the frame.
        CHECK(std::string("\xff\x01\x00\x32\x3f\x3f\xb1", 7) == line.receive(7));
        CHECK_EQUAL(100, settings.getI(dvr::US("ptz_pan")));
    }

    TEST_FIXTURE(PtzFixture, PatrolWalksThePresetsAndWrapsAround)
    {
        // Pairs of a preset and the seconds to stay there: preset 1 for 10 s, 2 for 20 s, 3 for 30
        // s.
        settings.setS(dvr::US("ptz_patrol1"), dvr::US("1|10|2|20|3|30"));
        settings.setI(dvr::US("ptz_patrol_enable"), 1);
        struct Step {
            int wait;
            int preset; // queued preset; 0: nothing queued
        };
        // The first update moves at once, and to the second pair. Preset 2 then stays for 19 + 1 =
        // 20 s, preset 3 for 30 s, and the walk wraps to preset 1, which gives way to 2 after 10
        // s.
        Step const steps[] = {{0, 2}, {19, 0}, {1, 3}, {30, 1}, {10, 2}};
        for (Step const& step : steps) {
            clock.advance(dvrTime(step.wait));
            // The queue is not emptied between steps, so a move shows as growth by one and a pause
            // as no growth.
            std::size_t const before = devices.queued.size();
            CHECK(camera.updatePatrol());
            if (step.preset == 0) {
                CHECK_EQUAL(before, devices.queued.size());
                continue;
            }
            // Ends the test on failure, since back() below would otherwise show an older step's
            // command or read an empty queue.
            REQUIRE CHECK_EQUAL(before + 1, devices.queued.size());
            dvrCommand const& queued = devices.queued.back().command;
            CHECK_EQUAL("dome", queued.command.getUTF8());
            CHECK_EQUAL(5U, queued.params);
            CHECK(queued.param[0] == camera.getName());
            CHECK_EQUAL(std::to_string(step.preset), queued.param[3].getUTF8());
            CHECK_EQUAL("patrol", queued.param[4].getUTF8());
            CHECK(devices.queued.back().system);
        }
        CHECK(!dvr::LoginState::current().forceAdminMode);

        // The queued line moves the dome under the system login without holding the patrol.
        std::int32_t const hold = camera.ptz().holdUntil();
        {
            // The test grants no c_preset itself; the goto is let through by this scope. It is
            // closed before the checks that follow.
            dvr::LoginState::SystemScope const system;
            CHECK(camera.handleDomeCommand(devices.queued.back().command));
        }
        CHECK_EQUAL("goto 2", calls().back());
        // A goto by a user would have moved the end of the hold; the trailing "patrol" word keeps
        // the patrol from stopping itself.
        CHECK_EQUAL(hold, camera.ptz().holdUntil());
    }

    TEST_FIXTURE(PtzFixture, PatrolWaitsForUsersAndItsRule)
    {
        settings.setS(dvr::US("ptz_patrol1"), dvr::US("1|10|2|10"));
        settings.setI(dvr::US("ptz_patrol_enable"), 1);
        settings.setI(dvr::US("ptz_patrol_timeout"), 60);
        rights.held.insert("c_ptz");
        // Starts a hold of 60 s. After 59 s the update still succeeds but queues nothing; at 60 s
        // it moves, so the end instant no longer belongs to the hold.
        CHECK(camera.handleDomeCommand(dome({"ptz", "1", "0", "0"})));
        clock.advance(dvrTime(59));
        CHECK(camera.updatePatrol());
        CHECK(devices.queued.empty());
        clock.advance(dvrTime(1));
        CHECK(camera.updatePatrol());
        CHECK_EQUAL(1U, devices.queued.size());

        // A false rule freezes the patrol; a name that matches no rule does not.
        camera_fixture::SwitchRule& rule = this->rules.add("night");
        settings.setS(dvr::US("ptz_patrol_rule"), dvr::US("night"));
        // Far longer than the 10 s stay and any hold left, so only the false rule can be what
        // keeps the queue at one command.
        clock.advance(dvrTime(100));
        CHECK(camera.updatePatrol());
        CHECK(!camera.shouldPatrol());
        CHECK_EQUAL(1U, devices.queued.size());
        rule.truth = true;
        CHECK(camera.shouldPatrol());
        // The clock has not moved since the frozen update. The stay ran out while the rule was
        // false, so the patrol moves as soon as the rule is true.
        CHECK(camera.updatePatrol());
        CHECK_EQUAL(2U, devices.queued.size());
        settings.setS(dvr::US("ptz_patrol_rule"), dvr::US("nosuchrule"));
        clock.advance(dvrTime(100));
        CHECK(camera.updatePatrol());
        CHECK_EQUAL(3U, devices.queued.size());
    }

    TEST_FIXTURE(PtzFixture, MalformedOrEmptyListsNeverMove)
    {
        struct Case {
            char const* list;
            int enable;
            bool result;
            std::size_t queued; // after two steps 10 s apart
        };
        // An unpaired preset or an empty list makes the update fail, while a trailing separator is
        // accepted. The last two rows use a well-formed list, so their failure comes from the
        // enable value alone: 0, or 3 while only ptz_patrol1 is filled here.
        Case const cases[] = {
            {"1|10|2", 1, false, 0}, {"", 1, false, 0},     {"1|10|", 1, true, 2},
            {"1|10", 0, false, 0},   {"1|10", 3, false, 0},
        };
        for (Case const& c : cases) {
            devices.queued.clear();
            settings.setS(dvr::US("ptz_patrol1"), dvr::UString::fromUTF8(c.list));
            settings.setI(dvr::US("ptz_patrol_enable"), c.enable);
            clock.advance(dvrTime(100));
            CHECK_CASE_EQUAL(c.list, c.result, camera.updatePatrol());
            // Exactly the stay of preset 1. A list with a single pair wraps onto itself, so
            // "1|10|" queues preset 1 at the first update and again here, two in all.
            clock.advance(dvrTime(10));
            camera.updatePatrol();
            CHECK_CASE_EQUAL(c.list, c.queued, devices.queued.size());
            for (auto const& queued : devices.queued)
                CHECK_CASE_EQUAL(c.list, std::string("1"), queued.command.param[3].getUTF8());
        }
    }
}

} // namespace
