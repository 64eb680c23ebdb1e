// Tests of the console's dispatch: the built-in verbs and their parameter minimums, unknown verbs,
// the registry of run-time verbs and which handler runs when a verb is both, the entity verbs, "quit"
// (not run by the settings replay) and several lines at once.
#include "core/console.h"

#include "console_fixture.h"
#include "core/command_parser.h"
#include "core/settings_file_reader.h"
#include "devices/capturing_device.h"
#include "objects/entity_manager.h"
#include "objects/error.h"
#include "testing/case_check.h"
#include "testing/log_capture.h"

#include <UnitTest++/UnitTestPP.h>
#include <wx/log.h>

#include <string>
#include <vector>

using dvr::UString;
using dvr::testing::LogCapture;
using dvr::testing::OutsideEffects;
using dvr::testing::StandInCore;
using dvr::testing::SystemLogin;

namespace {

// A registered handler that notes its verb in the stand-in core's calls.
void registeredHandler(dvrCommand const& command)
{
    // The cast relies on g_core being a StandInCore, so a test must hold one before this handler
    // runs. Unlike the core's own record, the entry gets no " (system)" mark; "[registered quit]"
    // therefore says nothing about the login it ran under.
    static_cast<StandInCore*>(g_core)->calls.push_back("registered " + command.command.getUTF8());
}

// Keeps the order of the log and drops other levels. "Unknown command" is a debug message, so it
// does not show up here and tests look for it in the whole log instead.
std::vector<std::string> warnings(LogCapture const& log)
{
    std::vector<std::string> texts;
    for (auto const& message : log.messages())
        if (message.level == wxLOG_Warning)
            texts.push_back(message.text);
    return texts;
}

// The brackets keep the borders between entries visible: two entries "a" and "b" give "[a][b]",
// one entry "a b" gives "[a b]", and an empty list gives "".
std::string joined(std::vector<std::string> const& texts)
{
    std::string all;
    for (auto const& text : texts)
        all += "[" + text + "]";
    return all;
}

} // namespace

namespace {

// The application's parts of "quit", counting for one test: the watchdog stops and the deletions of
// an interface object that exists until the first one.
class QuitCounter : public core_fixture::ApplicationFake {
public:
    // Counts each request, so a repeated "quit" shows as 2.
    void stopOkThread() override { ++watchdogStops; }
    // Reports whether there was an interface to delete. The first call returns true and counts one
    // deletion; later calls return false and leave the count at 1.
    bool deleteInterface() override
    {
        // Taken before the flag is cleared below, since the return value must describe the state
        // before this call.
        bool const existed = interfaceExists;
        if (existed)
            ++interfaceDeletions;
        interfaceExists = false;
        return existed;
    }

    int watchdogStops = 0;
    int interfaceDeletions = 0;
    bool interfaceExists = true;
};

// Handlers are registered as plain functions and cannot capture a test's variables, so recordLine
// leaves its verbs here. The list outlives a test; clear it before each use.
std::vector<std::string> s_lines;

// Notes the verb exactly as the console split it off, including a carriage return that stayed
// attached to it.
void recordLine(dvrCommand const& command)
{
    s_lines.push_back(command.command.getUTF8());
}

} // namespace

SUITE(Console)
{
    // Compares the full list of core calls and outside effects for each line, so a line that
    // reached a second handler would fail as surely as one that reached none.
    TEST(BuiltInVerbsReachTheirHandlers)
    {
        struct Case {
            char const* line;
            char const* expected;
        } const cases[] = {
            {"refresh", "[refresh (system)]"},
            {"set camera cam1 name string Front door", "[set (system)]"},
            {"dome cam1 preset", "[dome (system)]"},
            {"event text 1341909605 door open", "[postEvent text]"},
            {"quit", "[stopOkThread]"},
            {"adddevice rtsp cam1", "[adddevice (system)]"},
            {"deldevice cam1", "[deldevice (system)]"},
            {"deldevices", "[deldevices (system)]"},
            {"userrecord cam1 30", "[userrecord (system)]"},
            {"addcamera dev 0 cam", "[addcamera (system)]"},
            {"delcamera cam", "[delcamera (system)]"},
            {"delcameras", "[delcameras (system)]"},
            {"adduser anna", "[adduser (system)]"},
            {"deluser anna", "[deluser (system)]"},
            {"delusers", "[delusers (system)]"},
            {"addgroup staff", "[addgroup (system)]"},
            {"delgroup staff", "[delgroup (system)]"},
            {"get global global name", "[get (system)]"},
            {"logout", "[logout (system)]"},
            {"addrule r1", "[createRule addrule]"},
            {"addrulenode r1 1 2 3 4 text", "[createRule addrulenode]"},
            {"bookmark gate", "[bookmark (system)]"},
            {"touchurl http://127.0.0.1/", "[touchurl (system)]"},
            {"serialwrite port=a text=b eol=c", "[serialwrite (system)]"},
            {"email recipients=a subject=b message=c", "[email (system)]"},
            {"add tripwire w1", "[add (system)]"},
            {"addparent w1 cam1", "[addparent (system)]"},
            {"del w1", "[del (system)]"},
            {"pressbutton b1", "[pressbutton (system)]"},
        };
        // Shared by all cases, so rule changes add up. It starts with one rule; "addrule r1"
        // raises the count to 2 and is noted as "addrule", then "addrulenode r1 ..." leaves the
        // count at 2 but changes the text, which is noted as "addrulenode". Rule lines are judged
        // against the state the previous ones left.
        OutsideEffects effects;
        SystemLogin const system;
        for (auto const& test : cases) {
            // A new core and console for each line: the calls start empty and nothing carries over
            // from the line before. The console is declared after the core and so is destroyed
            // first.
            core_fixture::HeapHeld<StandInCore> const heldCore;
            StandInCore& core = heldCore.object();
            dvrConsole console;
            LogCapture const log;
            // Empties the list, so that the take after the line returns the effects of that line
            // alone.
            effects.take();
            console.parseLine(UString::fromUTF8(test.line));
            std::vector<std::string> seen = core.calls;
            std::vector<std::string> const outside = effects.take();
            // Core calls come first and outside effects after them, whatever order they happened
            // in; the expected texts depend on this only if a line causes both.
            seen.insert(seen.end(), outside.begin(), outside.end());
            CHECK_CASE_EQUAL(test.line, std::string(test.expected), joined(seen));
            CHECK_CASE(test.line, log.messages().empty());
        }
    }

    // The lines stop short of what their verbs need: "dome cam1" has one parameter, while "dome
    // cam1 preset" with two runs in the test above. The verb must still count as known, and the
    // warning must name it.
    TEST(TooFewParametersWarnAndRunNothing)
    {
        char const* const lines[] = {
            "set global global recordername string",
            "setproperty errors/x",
            "dome cam1",
            "event text 1341909605 door",
            "adddevice rtsp",
            "addcamera dev 0",
            "serialwrite port=a text=b",
            "email a b",
            "get global global",
            "add tripwire",
            "addparent w1",
            "del",
            "userrecord",
            "addrule",
            "adduser",
        };
        OutsideEffects effects;
        SystemLogin const system;
        // "setproperty" is known only while there is an entity manager. Without this one its line
        // would be logged as an unknown command instead of as too short.
        core_fixture::HeapHeld<dvrEntityManager> const heldManager;
        dvrEntityManager& manager = heldManager.object();
        dvr::EntityManagerOverride const useManager(&manager);
        for (char const* line : lines) {
            core_fixture::HeapHeld<StandInCore> const heldCore;
            StandInCore& core = heldCore.object();
            dvrConsole console; // a registered "dome" cannot exist (EachCommandRunsOneHandler)
            LogCapture const log;
            effects.take();
            // Parsed here rather than by parseLine because the expected warning is built from the
            // verb of the parsed command.
            dvrCommand const command = parseCommand(UString::fromUTF8(line));
            console.runCommand(command);
            CHECK_CASE(line, core.calls.empty());
            CHECK_CASE(line, effects.take().empty());
            // An exact match, so a second warning would fail too. The line break before the
            // closing bracket is part of the logged text.
            CHECK_CASE_EQUAL(line, "[" + command.command.getUTF8() + ": not enough parameters.\n]",
                             joined(warnings(log)));
            // Needs its own check, as the unknown-command message is not a warning and the
            // comparison above would miss it.
            CHECK_CASE(line, !log.contains("Unknown command"));
        }
    }

    // Verbs are matched byte for byte: a capital letter or a trailing carriage return makes "quit"
    // unknown. The message holds just the verb, so "# Camera settings" is logged as "#". An empty
    // line and a line that starts with a space log nothing.
    TEST(UnknownVerbsAreLoggedAndDoNothing)
    {
        struct Case {
            char const* line;
            char const* logged; // the debug message, or "" for nothing at all
        } const cases[] = {
            {"Quit", "Unknown command: Quit"},
            {"SET global global a int 1", "Unknown command: SET"},
            {"# Camera settings", "Unknown command: #"},
            {"quit\r", "Unknown command: quit\r"},
            {"setproperty a b", "Unknown command: setproperty"}, // no entity manager
            {"", ""},
            {" quit", ""},
        };
        SystemLogin const system;
        for (auto const& test : cases) {
            core_fixture::HeapHeld<StandInCore> const heldCore;
            StandInCore& core = heldCore.object();
            dvrConsole console;
            LogCapture const log;
            console.parseLine(UString::fromUTF8(test.line));
            CHECK_CASE(test.line, core.calls.empty());
            std::string const logged = test.logged;
            // The size is checked over all levels, so one expected message may not be accompanied
            // by another, and the two silent lines must leave the log empty.
            CHECK_CASE_EQUAL(test.line, logged.empty() ? std::size_t{0} : std::size_t{1}, log.messages().size());
            if (!logged.empty())
                CHECK_CASE(test.line, log.contains(logged));
        }
    }

    TEST(NothingRunsWithoutACore)
    {
        OutsideEffects effects;
        SystemLogin const system;
        dvrConsole console;
        LogCapture const log;
        console.parseLine("event text 1341909605 door open");
        console.parseLine("set global global a");
        CHECK(effects.take().empty());
        CHECK(warnings(log).empty());
    }

    TEST(RegisteredVerbsRunWithTheirMinimum)
    {
        core_fixture::HeapHeld<StandInCore> const heldCore;
        StandInCore& core = heldCore.object();
        dvrConsole console;
        console.registerCommand("openportal", &registeredHandler, 1);

        // A registry of its own, separate from the console's, to test the matching function
        // directly and see its return value.
        dvrConsoleRegistry registry;
        registry["openportal"] = {&registeredHandler, 1};
        dvrCommand setup("openportal");
        setup << UString("setup");
        dvrCommand lol("lol");
        lol << UString("nonsense");
        // The result tells whether the verb was found, not whether its handler ran. "lol" is not
        // in the registry and gives false.
        CHECK(matchAndExecuteCommand(registry, setup));
        CHECK(!matchAndExecuteCommand(registry, lol));
        CHECK_EQUAL("[registered openportal]", joined(core.calls));

        core.calls.clear();
        LogCapture const log;
        console.parseLine("openportal");
        CHECK(core.calls.empty());
        CHECK_EQUAL("[openportal: not enough parameters.\n]", joined(warnings(log)));
        CHECK(!log.contains("Unknown command"));
        // Still true without the required parameter: the verb matched, but the handler is held
        // back, as the final list of calls shows.
        CHECK(matchAndExecuteCommand(registry, dvrCommand("openportal")));

        // With a minimum of -1, "negative" without parameters is matched but its handler does not
        // run. Of the calls made since the list was cleared, only "openportal setup" leaves an
        // entry.
        registry["negative"] = {&registeredHandler, -1};
        CHECK(matchAndExecuteCommand(registry, setup));
        CHECK(matchAndExecuteCommand(registry, dvrCommand("negative")));
        CHECK_EQUAL("[registered openportal]", joined(core.calls));
    }

    // A registered verb either replaces the built-in one or is refused at registration; the two
    // handlers do not both run. After a refusal the line goes on to the built-in verb as if
    // nothing had been registered.
    TEST(EachCommandRunsOneHandler)
    {
        struct Case {
            char const* registered; // the verb registered (minimum 1) before the line runs, or ""
            char const* line;
            char const* ran;      // the handlers that ran
            std::size_t warnings; // warnings logged, registration included
            char const* logged;   // a text the log holds, or "" when nothing at all is logged
        } const cases[] = {
            {"", "bookmark gate", "[bookmark (system)]", 0, ""},
            {"openportal", "openportal setup", "[registered openportal]", 0, ""},
            // Both: the registered handler takes the built-in verb's place, with its own minimum.
            {"bookmark", "bookmark gate", "[registered bookmark]", 0, ""},
            {"bookmark", "bookmark", "", 1, "bookmark: not enough parameters."},
            {"quit", "quit now", "[registered quit]", 0, ""},
            // The verbs handled before any registered one cannot be registered.
            {"refresh", "refresh", "[refresh (system)]", 1, "The console verb \"refresh\" is built in"},
            {"set", "set camera cam1 name string Gate", "[set (system)]", 1, "\"set\" is built in"},
            {"dome", "dome cam1 preset", "[dome (system)]", 1, "\"dome\" is built in"},
            {"setproperty", "setproperty a b", "", 1, "Unknown command: setproperty"}, // no entity manager
        };
        // Takes the place of the real application so that a "quit" reaching the built-in handler
        // would be counted. The count covers all cases and is checked after the loop.
        core_fixture::InstalledApplication<QuitCounter> application;
        SystemLogin const system;
        for (auto const& test : cases) {
            core_fixture::HeapHeld<StandInCore> const heldCore;
            StandInCore& core = heldCore.object();
            dvrConsole console;
            LogCapture const log;
            // Registration comes after the log capture starts, because a refused verb is reported
            // at this point. For "refresh" that is the one warning expected, and the line itself
            // then runs without any.
            if (*test.registered != '\0')
                console.registerCommand(UString::fromUTF8(test.registered), &registeredHandler, 1);
            console.parseLine(UString::fromUTF8(test.line));
            CHECK_CASE_EQUAL(test.line, std::string(test.ran), joined(core.calls));
            CHECK_CASE_EQUAL(test.line, test.warnings, warnings(log).size());
            if (*test.logged == '\0')
                CHECK_CASE(test.line, log.messages().empty());
            else
                CHECK_CASE(test.line, log.contains(test.logged));
        }
        // "quit now" ran the registered handler, so the built-in one must not have stopped the
        // watchdog as well.
        CHECK_EQUAL(0, application.watchdogStops);

        // The last registration of a verb wins.
        core_fixture::HeapHeld<StandInCore> const heldCore;
        StandInCore& core = heldCore.object();
        dvrConsole console;
        // "bookmark gate" has one parameter: too few for the first registration's minimum of 9,
        // enough for the second's 1. That the handler runs shows that the minimum is replaced too.
        console.registerCommand("bookmark", &registeredHandler, 9);
        console.registerCommand("bookmark", &registeredHandler, 1);
        console.parseLine("bookmark gate");
        CHECK_EQUAL("[registered bookmark]", joined(core.calls));
    }

    TEST(EntityVerbsGoToTheEntityManager)
    {
        core_fixture::HeapHeld<StandInCore> const heldCore;
        StandInCore& core = heldCore.object();
        dvrConsole console;
        core_fixture::HeapHeld<dvrEntityManager> const heldManager;
        dvrEntityManager& manager = heldManager.object();
        dvr::EntityManagerOverride const useManager(&manager);
        // Gives the manager one error to work on. Its id combines "disk" with the local host's id,
        // which is why the path below is built from both.
        dvr::systemError("disk", "Disk full", "", nullptr, &manager);
        UString const errorPath =
            manager.errors.getPath().getPathText() + "/" + dvrEntityId("disk", dvrEntityId::getLocalHostId()).str();

        SystemLogin const system;
        console.parseLine("setproperty " + errorPath + "/description Disk_nearly_full");
        // The manager holds just this error, so the first element is the one the path names.
        auto const error = manager.errors.getElements()->begin()->second;
        CHECK_EQUAL("Disk_nearly_full", error->description.getValue().getUTF8());

        console.parseLine("removeentity " + errorPath);
        CHECK(manager.errors.getElements()->empty());
        // Adds an entity again at the path just emptied, so the count goes from 0 back to 1.
        console.parseLine("addentity " + errorPath);
        CHECK_EQUAL(1u, manager.errors.getElements()->size());
        // The three entity verbs changed the manager without passing through any of the core's
        // recorded handlers.
        CHECK(core.calls.empty());
    }

    // Runs without the system flag, so the granted rights alone decide. Neither no rights nor the
    // viewing right by itself is enough; the entity appears once the acknowledging right is held
    // as well. Each assignment replaces the whole set of rights.
    TEST(AddingAnEntityNeedsTheRightToChangeIt)
    {
        core_fixture::HeapHeld<StandInCore> const heldCore;
        StandInCore& core = heldCore.object();
        dvrConsole console;
        core_fixture::HeapHeld<dvrEntityManager> const heldManager;
        dvrEntityManager& manager = heldManager.object();
        dvr::EntityManagerOverride const useManager(&manager);
        UString const path = manager.errors.getPath().getPathText() + "/fake";

        console.parseLine("addentity " + path);
        CHECK(manager.errors.getElements()->empty());
        core.granted = {"c_viewsystemerrors"};
        console.parseLine("addentity " + path);
        CHECK(manager.errors.getElements()->empty());

        core.granted = {"c_viewsystemerrors", "c_acksystemerrors"};
        console.parseLine("addentity " + path);
        CHECK_EQUAL(1u, manager.errors.getElements()->size());
    }

    TEST(QuitStopsTheWatchdogHoldsCaptureOnceAndEndsTheInterface)
    {
        core_fixture::InstalledApplication<QuitCounter> application;
        core_fixture::HeapHeld<StandInCore> const heldCore;
        SystemLogin const system;
        // The number of holds is shared by the process, so the checks compare against its value
        // before the test instead of assuming zero.
        unsigned const holdsBefore = dvr::CapturingDevice::globalCaptureHolds();
        {
            dvrConsole console;
            console.parseLine("quit");
            CHECK_EQUAL(1, application.watchdogStops);
            CHECK_EQUAL(holdsBefore + 1, dvr::CapturingDevice::globalCaptureHolds());
            CHECK_EQUAL(1, application.interfaceDeletions);

            // A repeated "quit" asks for the watchdog stop again but must not add a second hold on
            // capture. The interface is already gone, so its count stays at 1.
            console.parseLine("quit");
            CHECK_EQUAL(2, application.watchdogStops);
            CHECK_EQUAL(holdsBefore + 1, dvr::CapturingDevice::globalCaptureHolds());
            CHECK_EQUAL(1, application.interfaceDeletions);
        }
        // The console's hold goes with it.
        CHECK_EQUAL(holdsBefore, dvr::CapturingDevice::globalCaptureHolds());
    }

    // The two "quit" lines are skipped with a warning each, and the line between them still runs,
    // so a refused line does not end the replay.
    TEST(TheSettingsReplayDoesNotRunQuit)
    {
        core_fixture::InstalledApplication<QuitCounter> application;
        core_fixture::HeapHeld<StandInCore> const heldCore;
        StandInCore& core = heldCore.object();
        unsigned const holdsBefore = dvr::CapturingDevice::globalCaptureHolds();
        SettingsFileLines commands;
        parseSettingsFile("quit\nbookmark gate\nquit\n", commands);
        LogCapture const log;
        // The test sets no system flag, yet the bookmark is recorded with " (system)": the replay
        // runs its commands under that flag itself.
        replaySettings(commands);
        CHECK_EQUAL(0, application.watchdogStops);
        CHECK_EQUAL(holdsBefore, dvr::CapturingDevice::globalCaptureHolds());
        CHECK_EQUAL(0, application.interfaceDeletions);
        CHECK_EQUAL("[bookmark (system)]", joined(core.calls));
        CHECK_EQUAL(2u, warnings(log).size());
        CHECK(log.contains("The line \"quit\" of the settings file is not run at start-up."));
    }

    TEST(SeveralLinesRunOneByOne)
    {
        core_fixture::HeapHeld<StandInCore> const heldCore;
        dvrConsole console;
        // "a\r" is registered next to "a" to show which of them a line ending in a carriage return
        // and line feed reaches. "d" is there so that text after the zero byte would be noted if
        // it ran.
        for (char const* verb : {"a", "a\r", "b", "c", "d"})
            console.registerCommand(UString::fromUTF8(verb), &recordLine, 0);

        s_lines.clear();
        // Lines end at the line feed. The carriage return before it stays with the verb, giving
        // "a\r", while the one after the second line feed is dropped, giving "c". The final line
        // feed adds no further entry.
        CHECK(console.parseMultiLine(UString::fromUTF8("a\r\nb\n\rc\n")));
        CHECK_EQUAL("[a\r][b][c]", joined(s_lines));

        // The text ends at its first zero byte, together with the line that holds it.
        s_lines.clear();
        // The length of 7 is needed to get the zero byte into the string; without it the string
        // would end after "c". Only "a" runs: "c" shares its line with the zero byte, and "b"
        // comes after it. The call still returns true.
        CHECK(console.parseMultiLine(UString::fromUTF8(std::string("a\nc\0d\nb", 7))));
        CHECK_EQUAL("[a]", joined(s_lines));
    }
}
