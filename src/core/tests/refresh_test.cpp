// Tests of the main-loop refresh pass and of the events handed to the core.
#include "core/console.h"
#include "core/core.h"
#include "core/refresh_tools.h"
#include "core/save_request.h"
#include "core/settings_file.h"
#include "core/signal_command.h"
#include "core/tests/services_fixture.h"
#include "devices/camera.h"
#include "objects/setting_set.h"
#include "objects/tests/core_services_fake.h"
#include "rules/event.h"
#include "rules/rule_set.h"
#include "runtime/login_state.h"
#include "settings_errors_fixture.h"
#include "store/file_system.h"
#include "store/running_store.h"
#include "testing/case_check.h"
#include "testing/eventually.h"
#include "testing/temp_folder.h"
#include "tools/clock.h"
#include "tools/command.h"

#include <UnitTest++/UnitTest++.h>

#include <chrono>
#include <filesystem>
#include <thread>

using dvr::UString;
namespace fs = std::filesystem;

namespace {

// At namespace scope so that the command handler can count without a capture. The test sets it to
// 0 before use.
int s_signalVerbRuns = 0;

// A rule whose truth the test sets; counts its actions.
class SwitchRule : public dvrRule {
public:
    explicit SwitchRule(char const* name) : dvrRule(UString::fromUTF8(name)) {}
    bool isTrue(unsigned) override
    {
        // Runs before value is read, so a test can change the rule set in the middle of a pass.
        // Calling an empty std::function would throw, hence the test.
        if (onEvaluate)
            onEvaluate();
        return value;
    }
    void action(bool newValue) const override { actions.push_back(newValue); }

    bool value = false;
    // Mutable because action() is const in the base class and still has to record its calls here.
    mutable std::vector<bool> actions;
    std::function<void()> onEvaluate;
};

class PlainCamera : public dvrCamera {
public:
    // dvrObject is a virtual base, so the most derived class has to construct it; the call inside
    // dvrCamera's constructor is ignored here.
    PlainCamera() : dvrObject(nullptr), dvrCamera(nullptr, nullptr) {}
    UString getType() const override { return dvr::US("plain"); }
};

class EventCounter : public dvr::EventSlot {
public:
    // Keeps a share of each event, so the events outlive the call that delivered them.
    void receiveSignal(dvrSharedObject<dvr::Event const> const& event) override { events.push_back(event); }
    std::vector<dvrSharedObject<dvr::Event const>> events;
};

// A core installed as g_core with a rule set, a daemon interface stand-in (so that save requests
// count) and the main thread's system flag, as the main loop runs it.
struct RefreshFixture : private core_fixture::CoreServicesInstalled {
    // The previous core and rule set are read in the initialisers, before the body overwrites the
    // globals. Only a test that needs a settings folder passes one.
    explicit RefreshFixture(std::optional<UString> folder = std::nullopt)
        : heldCore(&globals, std::move(folder)), previousCore(g_core), previousRules(g_ruleset)
    {
        g_core = &core;
        g_ruleset = &rules;
        login.forceAdminMode = true;
        // With the last check at 0, the next refresh() is due for a RAID check. The path that does
        // not exist keeps the arrays of the machine running the tests out of the result.
        dvr::setLastRaidCheck(0);
        dvr::setRaidStatusPath(UString::fromUTF8("/nonexistent/mdstat"));
        shouldSaveSettings(); // no request left over from earlier tests
    }
    ~RefreshFixture()
    {
        login.forceAdminMode = wasSystem;
        // Puts back the fixed system path, not a remembered one, so a path set by a test does not
        // reach the next.
        dvr::setRaidStatusPath(dvr::US("/proc/mdstat"));
        g_ruleset = previousRules;
        g_core = previousCore;
    }
    RefreshFixture(RefreshFixture const&) = delete;
    RefreshFixture& operator=(RefreshFixture const&) = delete;

    void refresh() { core.refresh(dvrCommand(dvr::US("refresh"))); }

    // The settings come before the core, which is built with their address, and so they also
    // outlive it. The same holds for interface and the object that installs it.
    dvrSettingSet globals;
    dvrRuleSet rules;
    dvrNotifier interface;
    objects_fixture::MainLoopFake interfaceInstalled{&interface};
    core_fixture::HeapHeld<dvrCore> const heldCore;
    dvrCore& core = heldCore.object();
    dvrCore* const previousCore;
    dvrRuleSet* const previousRules;
    dvr::LoginState& login = dvr::LoginState::current();
    // Initialised from login, so it must stay below it. It takes the flag's value before the
    // constructor body sets it.
    bool const wasSystem = login.forceAdminMode;
};

} // namespace

SUITE(Refresh)
{
    TEST(SignalSlotsAreQueuedOnceAndCleared)
    {
        RefreshFixture fixture;
        registerCommand(
            dvr::US("signalverb"), [](dvrCommand const&) { ++s_signalVerbRuns; }, 0);
        s_signalVerbRuns = 0;
        fixture.refresh();
        CHECK_EQUAL(0, s_signalVerbRuns);

        char const text[] = "signalverb x";
        // sizeof counts the terminating NUL, so 13 characters are copied for a text of 12 and the
        // slot holds a complete string.
        for (std::size_t i = 0; i < sizeof text; ++i)
            g_signalCommand[1][i] = text[i];
        fixture.refresh();
        CHECK_EQUAL(1, s_signalVerbRuns);
        CHECK_EQUAL('\0', g_signalCommand[1][0]);
        // The slot was cleared by its first character, so this pass finds nothing to queue and the
        // count stays at 1.
        fixture.refresh();
        CHECK_EQUAL(1, s_signalVerbRuns);
    }

    TEST(SerialTextIsCutIntoLines)
    {
        // Each case feeds its reads in order. In the NUL case the length 6 is given because the
        // literal would otherwise end at the NUL. The first read leaves "P" pending and loses
        // "Q\nR\n"; the second completes the line "PS". In the last case CR and LF each end a
        // line, empty lines are not reported, and "Z" stays pending.
        struct Case {
            char const* name;
            std::vector<std::string> reads;
            std::vector<std::string> lines;
            std::string pending;
        } const cases[] = {
            {"no line end yet", {"AB"}, {}, "AB"},
            {"completed by a later read", {"AB", "C\r\n"}, {"ABC"}, ""},
            {"two lines in one read", {"X\nY\n"}, {"X", "Y"}, ""},
            {"NUL drops the rest of the read", {std::string("P\0Q\nR\n", 6), "S\n"}, {"PS"}, ""},
            {"empty lines vanish", {"\r\n\n\rZ"}, {}, "Z"},
        };
        for (Case const& test : cases) {
            // Declared outside the loop over the reads, since it carries the unfinished line from
            // one read to the next.
            std::string pending;
            std::vector<std::string> lines;
            for (std::string const& read : test.reads)
                dvr::splitSerialEventText(pending, read.data(), read.size(),
                                          [&](std::string const& line) { lines.push_back(line); });
            CHECK_CASE(test.name, test.lines == lines);
            CHECK_CASE_EQUAL(test.name, test.pending, pending);
        }
    }

    TEST(RulesActOnlyWhenTheirTruthChanges)
    {
        RefreshFixture fixture;
        // The rule set holds the rule; the bare pointer is for setting its value and is good only
        // while the rule exists.
        auto* const rule = new SwitchRule("r1");
        fixture.rules.insertRule(dvrSharedObject<dvrRule>(rule));
        auto* const idle = new SwitchRule("r2");
        fixture.rules.insertRule(dvrSharedObject<dvrRule>(idle));

        // The first pass sees false become true and acts; the second sees no change. The same
        // happens on the way back, which gives exactly {true, false}. The idle rule is false from
        // the start, and that does not count as a change.
        rule->value = true;
        fixture.refresh();
        fixture.refresh();
        CHECK(rule->actions == std::vector<bool>{true});
        rule->value = false;
        fixture.refresh();
        fixture.refresh();
        CHECK(rule->actions == (std::vector<bool>{true, false}));
        CHECK(idle->actions.empty());

        // A rule removed while the pass runs is skipped, and its state is forgotten when it goes.
        rule->onEvaluate = [&] { fixture.rules.removeRuleById(idle->getId()); };
        // Must be the last pass: the hook reads idle through a bare pointer, and this pass removes
        // that rule.
        fixture.refresh();
        CHECK_EQUAL(1u, fixture.rules.ruleCount());
    }

    TEST(ASaveRequestedDuringASaveIsServedLater)
    {
        dvr::testing::TempFolder folder;
        RefreshFixture fixture(UString::fromUTF8(folder.path().string()));
        fixture.globals.addHidden(dvr::US("sitenumber"), DVR_VALUE_INT);
        fs::path const file = folder.file("dvr.conf");
        // Optional so that the lock can be released in the middle of the test.
        std::optional<SettingsLocker> busy;
        busy.emplace(wxString("dvr.conf")); // the save task waits for this writer
        pleaseSaveSettings();
        fixture.refresh();
        // Gives the save task time to start and reach the lock that is held here.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        fixture.globals.setI(dvr::US("sitenumber"), 5); // a new request while the save runs
        fixture.refresh();                              // not consumed: the task is busy
        busy.reset();
        dvr::testing::eventually("the settings file", [&] { return fs::exists(file); });
        // The file can exist before it is fully written, so its content is read only after a
        // pause.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::string const before = dvr::testing::TempFolder::read(file);

        // Refreshes repeatedly because the request is taken up only once the first task has
        // finished. A content different from the first save proves that a second one ran.
        dvr::testing::eventually("the settings file saved again", [&] {
            fixture.refresh();
            return dvr::testing::TempFolder::read(file) != before;
        });
        CHECK(dvr::testing::TempFolder::read(file).find("sitenumber int 5") != std::string::npos);
        // Asking also consumes a request, so false here means that the second save took the last
        // one.
        CHECK(!shouldSaveSettings());
    }

    TEST(RaidStatusIsCheckedEvery1800Seconds)
    {
        dvr::testing::TempFolder folder;
        dvr::testing::ProcessErrors errors;
        // Time stands still except for advance(), so the 1800 seconds are counted exactly.
        dvr::FixedClock clock(dvrTime(1341909605));
        RefreshFixture fixture;
        // In the status lines "U" is a working member and "_" a missing one: md0 with [UU] is
        // whole, md1 with [_U] is degraded.
        fs::path const status = folder.write("mdstat", "Personalities : [raid1]\n"
                                                       "md0 : active raid1 sdb1[1] sda1[0]\n"
                                                       "      976630336 blocks super 1.2 [2/2] [UU]\n"
                                                       "md1 : active raid1 sdd1[1]\n"
                                                       "      976630336 blocks super 1.2 [2/1] [_U]\n");
        // Set after the fixture is built, because its constructor sets a path of its own.
        dvr::setRaidStatusPath(UString::fromUTF8(status.string()));
        fixture.refresh();
        CHECK_EQUAL("", errors.state("raid_md0"));
        CHECK_EQUAL("raised: A RAID array is in degraded state.", errors.state("raid_md1"));

        // A line of any length is read; a degraded array after it is found at the next check only.
        folder.write("mdstat", "Personalities : " + std::string(300, 'x') +
                                   "\n"
                                   "md2 : active raid1 sdf1[1]\n"
                                   "      976630336 blocks super 1.2 [2/1] [U_]\n");
        // The first check ran at 1341909605. At 1799 seconds the changed file is not read yet, so
        // md2 has no state; one second more makes 1800 and the check is due.
        clock.advance(dvrTime(1799));
        fixture.refresh();
        CHECK_EQUAL("", errors.state("raid_md2"));
        clock.advance(dvrTime(1));
        fixture.refresh();
        CHECK_EQUAL("raised: A RAID array is in degraded state.", errors.state("raid_md2"));
    }

    TEST(PlateEventsMarkTheirCameraAndReachStoreAndSignal)
    {
        dvr::testing::ProcessErrors errors;
        dvr::FixedClock clock(dvrTime(1341909605));
        RefreshFixture fixture;
        auto* const camera = new PlainCamera;
        fixture.core.addCamera(dvrSharedObject<dvrCamera>(camera));
        EventCounter counter;
        fixture.core.getEventSignal().connect(counter);

        auto const plate = [&](UString const& cameraName) {
            return dvrSharedObject<dvr::Event const>(new dvr::PlateEvent(1341909600, dvr::US("ABC-123"), 90, cameraName,
                                                                         {1, 2}, {3, 4}, {5, 6}, {7, 8}));
        };

        // No store outside the start-up: the storage error is raised, the rest still happens.
        fixture.core.processEvent(plate(camera->getName()));
        CHECK_EQUAL("raised: Storage has not been properly set up. Nothing will be recorded.",
                    errors.state("recordingconf"));
        dvrSettingSet const& settings = *camera->getSettingSet();
        CHECK_EQUAL("ABC-123", settings.getS(dvr::US("visualtextevent")).getUTF8());
        // The time is the event's own, not the clock's, which stands 5 seconds later.
        CHECK_EQUAL(1341909600, settings.getI(dvr::US("visualtexteventtime")));
        CHECK_EQUAL(1, settings.getI(dvr::US("visualtexteventhilight")));
        CHECK_EQUAL("1 2 3 4 5 6 7 8", settings.getS(dvr::US("visualtexteventcoords")).getUTF8());
        dvrTime end;
        CHECK(camera->getUserRecordEnd(end));
        // 8 seconds after the fixed clock and 13 after the event's own time.
        CHECK_EQUAL(1341909613, end.secs());

        // With a store: the text is queued and the error resolved; an unknown camera changes nothing.
        dvrFileSystem store;
        {
            // The store is installed for this block only; its queued rows are taken out
            // afterwards.
            dvr::RunningStoreScope const installed(&store);
            fixture.core.processEvent(plate(dvr::US("no-such-camera")));
            fixture.core.processEvent(dvrSharedObject<dvr::Event const>(
                new dvr::PlainTextEvent(1341909601, dvr::US("door"), dvr::US("open"))));
        }
        std::vector<dvrFileSystem::TextEventRow> const rows = store.takeTextEvents();
        // The store also receives the system error's own record of its resolution.
        std::vector<std::string> texts;
        // Drops rows whose text starts with "Error ", then joins text and extra text with "|". The
        // plate has no extra text, hence "ABC-123|".
        for (dvrFileSystem::TextEventRow const& row : rows)
            if (row.text.getUTF8().rfind("Error ", 0) != 0)
                texts.push_back(row.text.getUTF8() + "|" + row.extraText.getUTF8());
        CHECK(texts == (std::vector<std::string>{"ABC-123|", "door|open"}));
        CHECK_EQUAL("resolved: Storage has not been properly set up. Nothing will be recorded.",
                    errors.state("recordingconf"));
        // The signal gets all three events, including the one sent without a store and the one
        // naming an unknown camera.
        CHECK_EQUAL(3u, counter.events.size());
        // The counter is destroyed before the fixture's core, so it has to leave the signal first.
        fixture.core.getEventSignal().disconnect(counter, dvr::WaitMode::Wait);
    }
}
